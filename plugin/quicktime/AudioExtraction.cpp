/*
 * Puts the toolbox's function-style audio extraction calls over a media::MovieAudioExtraction
 * object, which does the work. The reference a caller holds is a plain pointer to that object,
 * made by begin and deleted by end, and the calls between pass it along. Properties are picked by
 * class and then by id, and travel as raw bytes whose size is checked before they are copied. Fill
 * translates the caller's buffer list into the extraction's own buffer type and back.
 */
#include "plugin/quicktime/AudioExtraction.h"

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "media/audio/MovieAudioExtraction.h"
#include "plugin/quicktime/AudioBuffers.h"

namespace reelwick::qt {

// The format property is copied byte for byte between these two structures. This checks their
// sizes only, so a change to the fields of one must be made in the other, in the same order.
static_assert(sizeof(AudioStreamBasicDescription) == sizeof(media::ExtractionFormat));

// The result is cleared before the attempt, so a failed begin leaves null behind. On success
// ownership leaves the unique_ptr, and the caller must give the reference to
// MovieAudioExtractionEnd exactly once.
OSStatus MovieAudioExtractionBegin(Movie movie, std::uint32_t flags, MovieAudioExtractionRef* outExtraction) {
  if (outExtraction == nullptr) return paramErr;
  *outExtraction = nullptr;
  std::unique_ptr<media::MovieAudioExtraction> extraction;
  if (const media::Result r = media::MovieAudioExtraction::Begin(movie, flags, extraction); r != media::err::kNone)
    return r;
  *outExtraction = extraction.release();
  return noErr;
}

OSStatus MovieAudioExtractionEnd(MovieAudioExtractionRef extraction) {
  if (extraction == nullptr) return paramErr;
  delete extraction;
  return noErr;
}

OSStatus MovieAudioExtractionGetProperty(MovieAudioExtractionRef extraction, QTPropertyClass propertyClass,
                                         QTPropertyID id, ByteCount size, void* value, ByteCount* sizeUsed) {
  if (extraction == nullptr || value == nullptr) return paramErr;
  // Shared last step of the reads: a buffer larger than the value is accepted, and sizeUsed tells
  // how much was filled. When the buffer is too small, neither value nor sizeUsed is written.
  auto answer = [&](const void* bytes, std::size_t length) -> OSStatus {
    if (size < length) return kQTPropertyBadValueSizeErr;
    std::memcpy(value, bytes, length);
    if (sizeUsed != nullptr) *sizeUsed = static_cast<ByteCount>(length);
    return noErr;
  };
  if (propertyClass == kQTPropertyClass_MovieAudioExtraction_Audio) {
    if (id == kQTMovieAudioExtractionAudioPropertyID_AudioStreamBasicDescription) {
      const media::ExtractionFormat format = extraction->Format();
      return answer(&format, sizeof format);
    }
    if (id == kQTMovieAudioExtractionAudioPropertyID_AudioChannelLayout) {
      std::vector<std::uint8_t> layout;
      if (const media::Result r = extraction->Layout(layout); r != media::err::kNone) return r;
      return answer(layout.data(), layout.size());
    }
  } else if (propertyClass == kQTPropertyClass_MovieAudioExtraction_Movie) {
    if (id == kQTMovieAudioExtractionMoviePropertyID_AllChannelsDiscrete) {
      const std::uint8_t discrete = extraction->AllChannelsDiscrete() ? 1 : 0;
      return answer(&discrete, 1);
    }
    if (id == kQTMovieAudioExtractionMoviePropertyID_CurrentTime) {
      // The record is input as well as output, so its size is checked before its scale is read
      // from it.
      if (size < sizeof(TimeRecord)) return kQTPropertyBadValueSizeErr;
      // The answer comes in the scale the caller put into the record, or in
      // the extraction's rate when it gave none.
      TimeRecord record;
      // Copied rather than cast, since the caller's bytes need not be aligned for a TimeRecord.
      // With 600 in the scale, one second reads back as 600; with 0 and a 48000 Hz extraction it
      // reads back as 48000.
      std::memcpy(&record, value, sizeof record);
      const TimeScale scale =
          record.scale > 0 ? record.scale : static_cast<TimeScale>(extraction->Format().sampleRate);
      record.value = extraction->CurrentTime(scale);
      record.scale = scale;
      record.base = nullptr;
      return answer(&record, sizeof record);
    }
  }
  return kQTPropertyNotSupportedErr;
}

OSStatus MovieAudioExtractionSetProperty(MovieAudioExtractionRef extraction, QTPropertyClass propertyClass,
                                         QTPropertyID id, ByteCount size, const void* value) {
  if (extraction == nullptr || value == nullptr) return paramErr;
  if (propertyClass == kQTPropertyClass_MovieAudioExtraction_Audio) {
    if (id == kQTMovieAudioExtractionAudioPropertyID_AudioStreamBasicDescription) {
      // Setting a format takes the exact size, unlike reading one, where a larger buffer will do.
      if (size != sizeof(media::ExtractionFormat)) return kQTPropertyBadValueSizeErr;
      media::ExtractionFormat format;
      std::memcpy(&format, value, sizeof format);
      return extraction->SetFormat(format);
    }
    if (id == kQTMovieAudioExtractionAudioPropertyID_AudioChannelLayout) {
      // A 32-bit build cannot hold a layout larger than its address space.
      if (size > std::numeric_limits<std::size_t>::max()) return kQTPropertyBadValueSizeErr;
      return extraction->SetLayout({static_cast<const std::uint8_t*>(value), static_cast<std::size_t>(size)});
    }
  } else if (propertyClass == kQTPropertyClass_MovieAudioExtraction_Movie) {
    if (id == kQTMovieAudioExtractionMoviePropertyID_AllChannelsDiscrete) {
      if (size < 1) return kQTPropertyBadValueSizeErr;
      // Any nonzero byte counts as true; the read side gives back 1 for it.
      extraction->SetAllChannelsDiscrete(*static_cast<const std::uint8_t*>(value) != 0);
      return noErr;
    }
    if (id == kQTMovieAudioExtractionMoviePropertyID_CurrentTime) {
      if (size < sizeof(TimeRecord)) return kQTPropertyBadValueSizeErr;
      TimeRecord record;
      std::memcpy(&record, value, sizeof record);
      return extraction->SetCurrentTime(record.value, record.scale);
    }
  }
  return kQTPropertyNotSupportedErr;
}

OSStatus MovieAudioExtractionFillBuffer(MovieAudioExtractionRef extraction, std::uint32_t* frames,
                                        AudioBufferList* buffers, std::uint32_t* flags) {
  if (extraction == nullptr || frames == nullptr || buffers == nullptr) return paramErr;
  // The count in the list is what bounds both loops, so the caller's block must really hold that
  // many buffers.
  std::vector<media::ExtractionBuffer> list(buffers->mNumberBuffers);
  for (std::uint32_t i = 0; i < buffers->mNumberBuffers; ++i) {
    AudioBuffer& buffer = buffers->mBuffers[i];
    list[i] = {buffer.mNumberChannels, buffer.mDataByteSize, buffer.mData};
  }
  std::uint32_t outFlags = 0;
  const media::Result r = extraction->Fill(*frames, list, outFlags);
  // The field that brought in the room now holds the bytes delivered. A caller that reuses its
  // list must put the room back before the next fill: with 8192 bytes of room and 4096 delivered,
  // the next call would see only 4096. Sizes and flags are written back even when the fill reports
  // an error.
  for (std::uint32_t i = 0; i < buffers->mNumberBuffers; ++i) buffers->mBuffers[i].mDataByteSize = list[i].byteSize;
  if (flags != nullptr) *flags = outFlags;
  return r;
}

}  // namespace reelwick::qt
