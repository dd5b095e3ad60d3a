/*
 * Fills in what one movie track says about its sound. DescribeAudio goes from track to media to
 * sample description, reads the stream format from that, and has SoundRateOfMedia settle the rate.
 * For more than two channels it also fetches the channel layout, which Is51Layout classifies. One
 * error variable gates the steps, so a later one runs only when those before it succeeded.
 */
#include "plugin/audio/SoundDescription.h"

#include "plugin/entry/Reelwick.h"
#include "plugin/quicktime/Descriptions.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"

namespace reelwick {

namespace {

using qt::FourCC;
using qt::HandleHolder;

bool Is51Layout(const void* layout, std::uint32_t size) {
  // The tag, the bitmap and the description count fill the first 12 bytes; nothing beyond them is
  // read.
  if (layout == nullptr || size < 12) return false;
  const auto* l = static_cast<const qt::AudioChannelLayout*>(layout);
  const std::uint32_t tag = l->mChannelLayoutTag;
  // Six described channels pass by count alone, whatever their labels; a bitmap must have exactly
  // its six lowest bits set (63).
  return (tag == qt::kAudioChannelLayoutTag_UseChannelDescriptions && l->mNumberChannelDescriptions == 6) ||
         (tag == qt::kAudioChannelLayoutTag_UseChannelBitmap && l->mChannelBitmap == 63) || tag == 0x790006 ||
         tag == 0x7A0006 || tag == 0x7B0006 || tag == 0x7C0006;
}

}  // namespace

double SoundRateOfMedia(qt::Media media, qt::Handle description, double stated) {
  const auto* sound = qt::DescriptionAs<qt::SoundDescription>(description);
  // Only a rate read from the field itself; a codec configuration's is the
  // configuration's.
  if (media == nullptr || sound == nullptr || sound->version > 1 || stated != (sound->sampleRate >> 16)) return stated;
  const auto scale = static_cast<std::uint32_t>(qt::GetMediaTimeScale(media));
  // A time scale of 88200 needs a field of 22664 (88200 - 65536) with no fraction; one of 48000
  // fits the field, so the stated rate stands.
  if (scale > 0xFFFF && (sound->sampleRate & 0xFFFF) == 0 && (sound->sampleRate >> 16) == (scale & 0xFFFF)) {
    return scale;
  }
  return stated;
}

qt::OSErr DescribeAudio(Reelwick& object, std::int32_t trackIndex, AudioTrackDescription& out) {
  // Clears leftovers before any early return. A layout still held from an earlier call is
  // overwritten, not disposed of, so the caller must release it first.
  out = AudioTrackDescription{};
  qt::Track track = qt::GetMovieIndTrack(object.movie, trackIndex);
  qt::Media media = track ? qt::GetTrackMedia(track) : nullptr;
  out.duration = track ? qt::GetTrackDuration(track) : 0;
  if (media == nullptr || out.duration == 0) return -1;

  HandleHolder description(qt::NewHandle(0));
  if (description.handle == nullptr) return qt::memFullErr;
  // Indexes start at 1: only the media's first description is consulted.
  qt::GetMediaSampleDescription(media, 1, description.handle);
  // The call above returns no status, so its error is fetched here, before another toolbox call
  // can replace it.
  qt::OSErr error = qt::GetMoviesError();
  if (error == qt::noErr) {
    qt::ByteCount size = 0;
    error = qt::QTSoundDescriptionGetPropertyInfo(description.handle, qt::kQTPropertyClass_SoundDescription,
                                                  qt::kQTSoundDescriptionPropertyID_AudioStreamBasicDescription,
                                                  nullptr, &size, nullptr);
    if (error == qt::noErr) {
      error = qt::QTSoundDescriptionGetProperty(description.handle, qt::kQTPropertyClass_SoundDescription,
                                                qt::kQTSoundDescriptionPropertyID_AudioStreamBasicDescription,
                                                sizeof out.format, &out.format, nullptr);
    }
    if (error == qt::noErr) out.format.mSampleRate = SoundRateOfMedia(media, description.handle, out.format.mSampleRate);
  }
  if (error == qt::noErr && out.format.mChannelsPerFrame > 2) {
    qt::ByteCount size = 0;
    error = qt::QTSoundDescriptionGetPropertyInfo(description.handle, qt::kQTPropertyClass_SoundDescription,
                                                  qt::kQTSoundDescriptionPropertyID_AudioChannelLayout, nullptr,
                                                  &size, nullptr);
    if (error == qt::noErr) {
      // An empty layout, or one of 1 MiB or more, is refused with the same error as a failed
      // allocation.
      qt::Ptr layout = size > 0 && size < (1u << 20) ? qt::NewPtr(static_cast<qt::Size>(size)) : nullptr;
      if (layout == nullptr) {
        error = qt::memFullErr;
      } else {
        error = qt::QTSoundDescriptionGetProperty(description.handle, qt::kQTPropertyClass_SoundDescription,
                                                  qt::kQTSoundDescriptionPropertyID_AudioChannelLayout, size, layout,
                                                  nullptr);
        if (error == qt::noErr) {
          // Ownership passes to the caller only once the read has succeeded; otherwise the block
          // is freed here and out.layout stays null.
          out.layout = layout;
          out.layoutSize = static_cast<std::uint32_t>(size);
          out.is51 = Is51Layout(layout, out.layoutSize);
        } else {
          qt::DisposePtr(layout);
        }
      }
    }
    if (error != qt::noErr) return error;
  }
  // After an error this stays false, which then says nothing about the format.
  if (error == qt::noErr) out.compressed = out.format.mFormatID != FourCC("lpcm");
  return error;
}

}  // namespace reelwick
