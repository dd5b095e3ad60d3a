#include "plugin/movie/FileInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/turnstile/Lock.h"
#include "platform/vlt/Application.h"
#include "plugin/async/FrameTable.h"
#include "plugin/audio/AudioImport.h"
#include "plugin/audio/SoundDescription.h"
#include "plugin/dv/DVCodec.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/hostsdk/UserDataRecord.h"
#include "plugin/movie/DescribeCall.h"
#include "plugin/movie/FillFileInfo.h"
#include "plugin/movie/MpegFrameRate.h"
#include "plugin/movie/OpenFile.h"
#include "plugin/movie/TrackScan.h"
#include "plugin/movie/UserDataReader.h"
#include "plugin/quicktime/Components.h"
#include "plugin/quicktime/Descriptions.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"
#include "plugin/rules/QTDepthRules.h"
#include "plugin/video/CheckDecoder.h"
#include "plugin/video/CodecSets.h"
#include "plugin/video/DeepPictures.h"
#include "plugin/video/CodedSize.h"
#include "plugin/video/DVPulldown.h"
#include "plugin/video/FrameRateFromMovie.h"
#include "plugin/video/Is525LineFrame.h"
#include "plugin/video/NativeDecodeCheck.h"
#include "plugin/video/PixelAspect.h"
#include "plugin/video/SharedPort.h"

namespace reelwick {

namespace {

using qt::FourCC;

constexpr std::int32_t kNoCodec = -1;  // the codec of a picture without a video track
// What a description answers for a file whose stated properties no file
// can hold: the engine's damaged-movie code, as an open of a damaged movie
// box answers it, rather than the properties.
constexpr std::int32_t kDamaged = qt::invalidMovie;

using qt::HandleHolder;

// The first function of the host's "Importer File Manager Suite": told
// about a file whose frames the plug-in will have to decode.
using FileManagerNotifyFn = std::int32_t (*)(std::int32_t fileRef, std::int32_t reserved, std::int32_t flags);
constexpr std::int32_t kFileNeedsDecoding = 8;

void DisposeLayout(void*& layout) {
  if (layout) qt::DisposePtr(static_cast<qt::Ptr>(layout));
  layout = nullptr;
}

// Reads the sample at time 0 of the video media and tells whether it is a
// 525-line DV frame; leaves dv525 as it was when the read fails.
void ReadDV525(Reelwick& object) {
  qt::Track track = qt::GetMovieIndTrack(object.movie, object.videoTrackIndex);
  qt::Media media = track ? qt::GetTrackMedia(track) : nullptr;
  if (media == nullptr) return;
  HandleHolder sample(qt::NewHandle(0));
  if (sample.handle == nullptr) return;
  std::int32_t size = 0;
  if (qt::GetMediaSample(media, sample.handle, 0, &size, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                         nullptr) != qt::noErr) {
    return;
  }
  if (size > qt::GetHandleSize(sample.handle)) size = qt::GetHandleSize(sample.handle);
  object.dv525 = Is525LineFrame(reinterpret_cast<const std::uint8_t*>(*sample.handle), size);
}

// A picture description no file can hold: a depth outside the 1 to 64
// bits a pixel takes (1, 2, 4, 8, 16, 24, 32; 33 to 40 for grey; 64 for 16
// bits a component), or a size that is not positive. Handed to a host as
// the picture's properties it would be taken for a fact.
bool IsDamagedPicture(const qt::ImageDescription& image) {
  return image.depth < 1 || image.depth > 64 || image.width <= 0 || image.height <= 0;
}

// The picture half of the description. Answers rc::kNoDecompressor when no
// decoder exists for the video codec (the description stops there), the
// damaged-movie code for a description no file can hold, else 0.
std::int32_t DescribePicture(Reelwick& object, host::FileInfoRecord& info, DescribeCall& call, const char16_t* path) {
  qt::Rect box;
  qt::GetMovieBox(object.movie, &box);
  qt::OffsetRect(&box, static_cast<std::int16_t>(-box.left), static_cast<std::int16_t>(-box.top));
  object.width = box.right - box.left;
  object.height = box.bottom - box.top;
  object.depth = 24;

  if (object.videoTrackIndex != 0) {
    qt::Track track = qt::GetMovieIndTrack(object.movie, object.videoTrackIndex);
    qt::Media media = track ? qt::GetTrackMedia(track) : nullptr;
    HandleHolder description(qt::NewHandle(0));
    if (media && description.handle) qt::GetMediaSampleDescription(media, 1, description.handle);
    const auto* image = qt::DescriptionAs<qt::ImageDescription>(description.handle);
    // A description that cannot be read names no codec, which no decoder
    // serves: the check below refuses it.
    const std::uint32_t codec = image ? image->cType : 0;
    if (image && IsDamagedPicture(*image)) return kDamaged;
    if (image) object.depth = image->depth;
    object.depthKey.codec = static_cast<std::int32_t>(codec);
    object.gammaKey.codec = static_cast<std::int32_t>(codec);
    object.depthKey.direction = kDirectionDecode;
    object.gammaKey.direction = kDirectionDecode;

    if (qt::ComponentInstance decoder = qt::OpenDefaultComponent(qt::decompressorComponentType, codec)) {
      qt::ComponentDescription found;
      if (qt::GetComponentInfo(decoder, &found) == qt::noErr) {
        object.depthKey.vendor = static_cast<std::int32_t>(found.componentManufacturer);
        object.gammaKey.vendor = static_cast<std::int32_t>(found.componentManufacturer);
      }
      qt::CloseComponent(decoder);
    }
    object.depthKey.status = depthRules ? depthRules->Evaluate(object.depthKey) : 0;
    if (object.depthKey.status != 0 && media && !DecompressorDeliversDeepPictures(media)) object.depthKey.status = 0;

    if (!CheckDecoder(object, codec)) return rc::kNoDecompressor;

    DerivePixelAspect(object, description.handle);
    call.isDV = IsDVCodec(codec);
    ReadCodedSize(object, description.handle);
    qt::DisposeHandle(description.handle);
    description.handle = nullptr;
    ReadDVPulldown(object, false);
  }

  object.alphaKind = (object.depth == 32 || call.has3DTrack) ? 1 : 5;
  object.duration = qt::GetMovieDuration(object.movie);

  std::int32_t rateScale = 0, frameDuration = 0;
  if (call.isMpegFile) {
    ProbeMpegFrameRate(path ? std::u16string_view(path) : std::u16string_view(object.path), &rateScale,
                       &frameDuration);
  } else {
    FrameRateFromMovie(object.movie, &rateScale, &frameDuration);
  }
  object.rateScale = rateScale;
  object.frameDuration = frameDuration;
  if (object.frameDuration == 0) {
    object.noFrameRate = true;
    object.frameDuration = 1;
  }
  if (object.videoTrackIndex == 0) {
    // A picture without a video track (a still, text) runs at the host's
    // rate. A host duration that is not positive would divide by zero
    // below; such a picture keeps one unit per frame.
    object.frameDuration = info.frameDuration > 0 ? info.frameDuration : 1;
    object.rateScale = info.rateScale;
  }
  const std::int64_t step = object.frameDuration;
  object.duration = static_cast<std::int32_t>(((std::int64_t{object.duration} + step / 2) / step) * step);
  call.posterTime = static_cast<qt::TimeValue>(call.posterTime / step);

  if (object.videoTrackIndex != 0 && call.isDV) ReadDV525(object);
  return rc::kSuccess;
}

// The sound half of the description. A sound without a usable description
// is dropped, but one whose description states what no file can hold
// (channel counts, rates, sample sizes past any recording) fails the whole
// description as damaged: answers kDamaged then, else 0.
std::int32_t DescribeSound(Reelwick& object, host::FileInfoRecord& info) {
  AudioTrackDescription sound;
  DisposeLayout(object.audioChannelLayout);
  object.audioChannelLayoutSize = 0;
  const qt::OSErr described = DescribeAudio(object, object.audioTrackIndex, sound);
  if (described == qt::invalidSampleDescription) return kDamaged;
  if (described != qt::noErr) {
    object.hasAudio = false;
  } else {
    object.audioFormat = sound.format;
    object.audioChannelLayout = sound.layout;
    object.audioChannelLayoutSize = sound.layoutSize;
    object.audioIs51 = sound.is51;
    object.audioIsCompressed = sound.compressed;

    qt::Track track = qt::GetMovieIndTrack(object.movie, object.audioTrackIndex);
    qt::Media media = track ? qt::GetTrackMedia(track) : nullptr;
    std::int64_t duration = sound.duration;
    const bool endsShort = media != nullptr && qt::MediaDataEndsShort(media);
    if (object.frameDuration > 1) {
      const std::int64_t step = object.frameDuration;
      duration = (duration + step - 1) / step * step;
    }
    const std::int64_t mediaScale = media ? qt::GetMediaTimeScale(media) : 0;
    const std::int64_t movieScale = qt::GetMovieTimeScale(object.movie);
    std::int64_t frames = movieScale > 0 ? (duration * mediaScale + movieScale - 1) / movieScale : 0;
    // A file cut short: its sound ends with the last sample it holds.
    // Rounding up to whole frames, or through the movie's scale, would hand
    // the host silence that was never recorded as if it were the file's (or
    // stop short of the last sample): a cut track holds exactly what its
    // edits play of the media that is left.
    if (endsShort && track != nullptr && qt::GetCutTrackMediaDuration(track) >= 0) {
      frames = qt::GetCutTrackMediaDuration(track);
    }
    object.audioSampleCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(frames));
    if (!object.hasVideo) object.duration = qt::GetMovieDuration(object.movie);
    if (object.audioIs51) BuildChannelMap(object);
    const double rate = object.audioFormat.mSampleRate;
    object.audioSampleRate = std::isfinite(rate) && rate > 0 && rate < 2147483647.0 ? static_cast<std::int32_t>(rate) : 0;
  }
  if (object.audioSampleRate < 1000) object.hasAudio = false;
  if (!object.hasAudio) return rc::kSuccess;

  if (object.audioTrackCount > 1) {
    std::int64_t sum = 0;
    const std::int32_t count = object.audioTrackCount < 32 ? object.audioTrackCount : 32;
    for (std::int32_t k = 1; k < count; ++k) {
      AudioTrackDescription further;
      const qt::OSErr result = DescribeAudio(object, object.audioTracks[k], further);
      DisposeLayout(further.layout);
      if (result == qt::invalidSampleDescription) return kDamaged;
      if (result == qt::noErr && further.format.mFormatFlags == object.audioFormat.mFormatFlags &&
          further.format.mBitsPerChannel == object.audioFormat.mBitsPerChannel) {
        sum += further.format.mChannelsPerFrame;
      }
    }
    if (sum > 0) {
      object.audioFormat.mChannelsPerFrame += static_cast<std::uint32_t>(sum);
      object.audioMergedTracks = true;
    }
  }
  // Written once the further tracks are known sound: a description that
  // fails on one of them leaves the record as it came.
  info.compressed = object.audioIsCompressed ? 1 : 0;
  return rc::kSuccess;
}

// Steps 4 and 5 of a first call: the description itself. Answers 0, a
// failure code after which the movie is given up, or 9 (no decoder), after
// which the object stays undescribed with its movie.
std::int32_t Describe(Reelwick& object, host::HostContext* context, host::FileInfoRecord& info, DescribeCall& call,
                      const char16_t* path) {
  std::int32_t code = rc::kSuccess;
  call.posterTime = object.movie ? qt::GetMoviePosterTime(object.movie) : 0;
  AttachSharedPort(object.movie, context);
  qt::OSErr error = object.movie ? qt::GetMoviesError() : qt::invalidMovie;
  // A reference movie whose tracks take samples from files that cannot
  // serve them (missing, not regular files, too short) is refused here,
  // before anything is promised about it; the engine's file failure names
  // the file and why.
  if (error == qt::noErr) error = qt::GetMovieStatus(object.movie, nullptr);
  if (error != qt::noErr) {
    code = MapDescribeError(error);
  } else {
    const TrackScanResult scan = ScanTracks(object);
    call.isMpegFile = scan.isMpegFile;
    call.has3DTrack = scan.has3DTrack;
    // The scan may give the movie a finer time scale; the poster time read
    // before it counts in the old one and would be divided by a frame
    // duration in the new one, so it is read again in the scale the frame
    // duration uses.
    call.posterTime = qt::GetMoviePosterTime(object.movie);
    qt::Rect box;
    qt::GetMovieBox(object.movie, &box);
    object.hasVideo = box.right > box.left && box.bottom > box.top;
    if (!object.hasVideo && !object.hasAudio) {
      code = rc::kNoPictureOrSound;
    } else {
      object.depthKey.codec = kNoCodec;
      object.gammaKey.codec = kNoCodec;
      if (object.hasVideo) code = DescribePicture(object, info, call, path);
      if (code == rc::kNoDecompressor) return code;
      if (code == rc::kSuccess && object.hasAudio) code = DescribeSound(object, info);
      if (code == rc::kSuccess && !object.hasVideo && !object.hasAudio) code = rc::kNoPictureOrSound;
    }
  }
  object.described = true;
  if (code != rc::kSuccess) {
    qt::DisposeMovie(object.movie);
    object.movie = nullptr;
  }
  return code;
}

// What this call decides before the record is filled: the frame size the
// host is given, the field order of DV, whether the host's file manager is
// told the frames need decoding, whether the sound goes out as one sequence
// per channel, and the frame-table test. Answers 18 or 19 for split sound,
// else `code` unchanged.
std::int32_t DecideForCall(Reelwick& object, DescribeCall& call, const char16_t* path, std::int32_t code) {
  if (object.hasVideo) {
    AdjustFrameSize(object);
    if (!object.noFrameRate && call.isDV) {
      host::UserDataRecord field{};
      field.object = &object;
      field.itemType = FourCC("FIEL");
      call.bottomFieldFirst = SelGetUserData(&object, nullptr, &field) != 0 || field.itemSize == 0;
    }
    if (!IsNativeCodec(static_cast<std::uint32_t>(object.depthKey.codec)) && object.fileManagerSuite != nullptr) {
      FileManagerNotifyFn notify = nullptr;
      std::memcpy(&notify, object.fileManagerSuite, sizeof notify);
      if (notify) notify(object.fileRef, 0, kFileNeedsDecoding);
    }
  }

  if (object.hasAudio) {
    const auto channels = static_cast<std::int32_t>(object.audioFormat.mChannelsPerFrame);
    if (!object.audioIs51 && (channels > 2 || object.audioMergedTracks) && VLT::Feature::MultipleSequences()) {
      const std::int32_t sequence = object.streamIndex;
      object.audioSplitStreams = true;
      object.audioSplitChannelCount = channels;
      object.audioSingleChannel = true;
      object.audioSingleChannelIndex = sequence;
      call.splitSequence = true;
      code = sequence >= channels - 1 ? rc::kLastSequence : rc::kMoreSequences;
    }
  }

  const std::u16string_view checkedPath = path ? std::u16string_view(path) : std::u16string_view(object.path);
  if (NativeDecodeCheck(object, checkedPath, object.movie, static_cast<std::uint32_t>(object.depthKey.codec),
                        object.rateScale)) {
    const std::int32_t frames = object.frameDuration > 0 ? object.duration / object.frameDuration : 0;
    call.frameTable =
        BuildFrameTable(object.movie, object.videoTrackIndex, object.frameDuration, frames, nullptr, false) ? 1 : 0;
  }
  return code;
}

}  // namespace

std::int32_t SelGetInfo(Reelwick* object, host::HostContext* context, void* param1, void* param2) {
  if (object == nullptr || param2 == nullptr) return rc::kNoObject;
  turnstile::Lock lock;
  auto& info = *static_cast<host::FileInfoRecord*>(param2);
  const auto* pathRecord = static_cast<const host::PathRecord*>(param1);
  const char16_t* path = pathRecord ? pathRecord->path : nullptr;

  std::int32_t code = rc::kSuccess;
  if (object->movie == nullptr) {
    const qt::OSErr opened = OpenIfNeeded(*object, path);
    if (opened != qt::noErr) return opened;
  }
  object->streamIndex = info.sequence;

  DescribeCall call;
  if (!object->described) {
    code = Describe(*object, context, info, call, path);
    if (code != rc::kSuccess) return static_cast<std::int16_t>(code);
  }
  code = DecideForCall(*object, call, path, code);
  FillFileInfo(*object, call, info);
  return static_cast<std::int16_t>(code);
}

}  // namespace reelwick
