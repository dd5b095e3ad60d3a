/*
 * Pulls float sound out of a movie through QuickTime's audio extraction and delivers it to the
 * host's channel buffers. ReadAudioRange alternates two steps: CopyFromAudioBuffer serves what the
 * read-ahead buffer covers, and FillAudioBuffer refills it from the first position it could not
 * serve, until the request is met, the extraction ends or a call fails. Extraction and buffer are
 * made by the first fill and stay with the importer, so later reads can often be plain copies.
 * audioBufferStart and audioBufferFrames tell the copy which positions it may serve.
 */
#include "plugin/audio/AudioImport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/tessel/CriticalSection.h"
#include "plugin/audio/AudioBufferList.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/quicktime/AudioExtraction.h"
#include "plugin/quicktime/Environment.h"

namespace reelwick {
namespace {

// Output channels the host handed buffers for.
std::uint32_t OutputChannels(const Reelwick& object) {
  return object.audioSingleChannel ? 1 : object.audioFormat.mChannelsPerFrame;
}

// Starts the extraction and gives it the plug-in's format, layout and
// discrete channels; the first failing call ends the configuration.
qt::OSStatus ConfigureExtraction(Reelwick& object, qt::AudioStreamBasicDescription& description) {
  qt::OSStatus status = qt::MovieAudioExtractionBegin(object.movie, 0, object.audioExtraction.Receive());
  if (status != qt::noErr) {
    object.audioExtraction.release();
    return status;
  }
  // Reading the engine's own description first keeps the fields not assigned below, the sample
  // rate among them, as the engine reported them.
  status = qt::MovieAudioExtractionGetProperty(
      object.audioExtraction, qt::kQTPropertyClass_MovieAudioExtraction_Audio,
      qt::kQTMovieAudioExtractionAudioPropertyID_AudioStreamBasicDescription, sizeof description, &description,
      nullptr);
  if (status != qt::noErr) return status;
  const std::uint32_t n = object.audioFormat.mChannelsPerFrame;
  description.mFormatID = qt::kAudioFormatLinearPCM;
  description.mFormatFlags = qt::kAudioFormatFlagIsFloat;
  description.mBytesPerPacket = 4 * n;
  description.mFramesPerPacket = 1;
  description.mBytesPerFrame = 4 * n;
  description.mChannelsPerFrame = n;
  description.mBitsPerChannel = 32;
  status = qt::MovieAudioExtractionSetProperty(
      object.audioExtraction, qt::kQTPropertyClass_MovieAudioExtraction_Audio,
      qt::kQTMovieAudioExtractionAudioPropertyID_AudioStreamBasicDescription, sizeof description, &description);
  if (status != qt::noErr) return status;
  if (object.audioChannelLayout != nullptr) {
    status = qt::MovieAudioExtractionSetProperty(
        object.audioExtraction, qt::kQTPropertyClass_MovieAudioExtraction_Audio,
        qt::kQTMovieAudioExtractionAudioPropertyID_AudioChannelLayout, object.audioChannelLayoutSize,
        object.audioChannelLayout);
    if (status != qt::noErr) return status;
  }
  const std::uint8_t discrete = 1;
  return qt::MovieAudioExtractionSetProperty(object.audioExtraction, qt::kQTPropertyClass_MovieAudioExtraction_Movie,
                                             qt::kQTMovieAudioExtractionMoviePropertyID_AllChannelsDiscrete, 1,
                                             &discrete);
}

// Extracted channel `index` of the read-ahead buffer, or null when the
// buffer has no such channel.
const float* ExtractedChannel(const AudioBufferList& list, std::int64_t index) {
  // The signed index lets a negative or too large channel number end here as null, which
  // CopyChannel turns into silence.
  if (index < 0 || index >= static_cast<std::int64_t>(list.mNumberBuffers)) return nullptr;
  return static_cast<const float*>(list.mBuffers[index].mData);
}

// A null destination is a channel the host gave no buffer for and is skipped; a null source writes
// n zeros, so an output without a channel does not keep stale data.
void CopyChannel(float* destination, const float* source, std::int64_t n) {
  if (destination == nullptr) return;
  if (source == nullptr) {
    std::fill(destination, destination + n, 0.0f);
  } else {
    std::memcpy(destination, source, static_cast<std::size_t>(n) * sizeof(float));
  }
}

}  // namespace

qt::OSStatus FillAudioBuffer(Reelwick& object, std::int64_t position, bool& completed, std::int64_t& endPosition) {
  completed = false;
  endPosition = position;
  if (object.movie == nullptr) return rc::audio::kNoMovie;
  if (!qt::GetMovieActive(object.movie)) qt::SetMovieActive(object.movie, true);

  qt::AudioStreamBasicDescription description;
  if (object.audioExtraction == nullptr) {
    ConfigureExtraction(object, description);
    AllocateAudioBufferList(object);
  } else {
    qt::MovieAudioExtractionGetProperty(object.audioExtraction, qt::kQTPropertyClass_MovieAudioExtraction_Audio,
                                        qt::kQTMovieAudioExtractionAudioPropertyID_AudioStreamBasicDescription,
                                        sizeof description, &description, nullptr);
  }

  // With the scale set to the sample rate, time.value counts sample frames and can be compared
  // with position directly.
  qt::TimeRecord time{};
  time.scale = object.audioSampleRate;
  time.base = nullptr;
  time.value = 0;
  // Without an extraction this answers the toolbox's error for it.
  qt::OSStatus status = qt::MovieAudioExtractionGetProperty(
      object.audioExtraction, qt::kQTPropertyClass_MovieAudioExtraction_Movie,
      qt::kQTMovieAudioExtractionMoviePropertyID_CurrentTime, sizeof time, &time, nullptr);
  if (status != qt::noErr) return status;
  // A buffer that could not be allocated leaves nothing to fill into.
  if (object.audioBufferList == nullptr) return qt::memFullErr;

  // Reads that follow one another find the extraction already at position, so it is only moved
  // after a jump.
  if (time.value != position) {
    time.value = position;
    time.scale = object.audioSampleRate;
    time.base = nullptr;
    status = qt::MovieAudioExtractionSetProperty(object.audioExtraction,
                                                 qt::kQTPropertyClass_MovieAudioExtraction_Movie,
                                                 qt::kQTMovieAudioExtractionMoviePropertyID_CurrentTime,
                                                 sizeof time, &time);
    if (status != qt::noErr) return status;
  }

  AudioBufferList& list = *object.audioBufferList;
  // The fill call overwrites the byte sizes with what it delivered, so the full capacity is
  // restored before each one. For stereo at 8 bytes a packet that is 8 * 8192 = 65536 bytes, the
  // block size AllocateAudioBufferList reserves.
  for (std::uint32_t i = 0; i < list.mNumberBuffers; ++i)
    list.mBuffers[i].mDataByteSize = description.mBytesPerPacket * kAudioBufferFrames;

  // In: the frames wanted. Out: the frames delivered, which may be fewer near the end.
  std::uint32_t frames = kAudioBufferFrames;
  std::uint32_t flags = 0;
  status = qt::MovieAudioExtractionFillBuffer(object.audioExtraction, &frames, &list, &flags);
  if (flags & qt::kQTMovieAudioExtractionComplete) {
    completed = true;
    endPosition = position + frames;
  }
  // A failed fill also counts as completed, so the caller pads the rest of the request with
  // silence as well as getting the error.
  if (status != qt::noErr) {
    completed = true;
    endPosition = position + frames;
    return status;
  }
  object.audioBufferStart = position;
  object.audioBufferFrames = frames;
  return qt::noErr;
}

// Copies only the overlap of request and buffer, and changes nothing when position lies outside
// it. With frames 8192 to 16383 held, a request for 1000 at 16000 copies 384 from buffer offset
// 7808 and leaves 616 remaining at position 16384, which makes the caller refill.
void CopyFromAudioBuffer(Reelwick& object, float* const* buffers, std::int64_t& position, std::int64_t& remaining,
                         std::int64_t& outputOffset) {
  const AudioBufferList* list = object.audioBufferList;
  const std::int64_t begin = object.audioBufferStart;
  const std::int64_t end = begin + object.audioBufferFrames;
  if (list == nullptr || position < begin || position >= end) return;
  std::int64_t n = remaining;
  if (position + remaining >= end) n = end - position;
  const std::int64_t from = position - begin;
  auto source = [&](std::int64_t channel) -> const float* {
    const float* data = ExtractedChannel(*list, channel);
    return data == nullptr ? nullptr : data + from;
  };
  auto target = [&](std::uint32_t output) -> float* {
    return buffers[output] == nullptr ? nullptr : buffers[output] + outputOffset;
  };
  // The host gets one output here, fed by the selected channel; the 5.1 map is not consulted.
  if (object.audioSingleChannel) {
    CopyChannel(target(0), source(object.audioSingleChannelIndex), n);
  } else {
    const std::uint32_t channels = object.audioFormat.mChannelsPerFrame;
    for (std::uint32_t i = 0; i < channels; ++i) {
      std::int64_t channel = i;
      // Past the 5.1 map's entries (several 5.1 tracks merged) the further
      // channels come through as they are.
      if (object.audioIs51 && i < object.audioChannelMap.size()) channel = object.audioChannelMap[i];
      // A map entry of -1 means no extracted channel feeds this output, so it gets silence.
      CopyChannel(target(i), channel < 0 ? nullptr : source(channel), n);
    }
  }
  remaining -= n;
  position += n;
  outputOffset += n;
}

std::int32_t ReadAudioRange(Reelwick& object, host::AudioRequestRecord& record) {
  Tessel::CriticalSectionLock lock(GlobalCriticalSection());
  // The description marks a 5.1 layout; the map comes from it the first
  // time it is needed unless it was built then.
  if (object.audioIs51 && object.audioChannelMap.empty()) BuildChannelMap(object);
  std::int64_t position = record.position;
  if (position < 0) position = object.nextAudioPosition;
  const std::int64_t length = object.audioSampleCount;
  // A position exactly at the length is accepted: nothing remains to copy and the whole request
  // becomes silence.
  if (position > length) return rc::audio::kPastTheEnd;

  const std::int64_t size = record.size;
  std::int64_t remaining = size;
  std::int64_t written = 0;
  std::int32_t result = 0;
  bool silence = false;
  // With length 10000, a request for 1024 at 9500 reads 500 frames and zeroes the other 524.
  if (position + remaining > length) {
    remaining = length - position;
    silence = true;
  }
  if (record.buffers == nullptr && size > 0) return qt::paramErr;

  while (remaining > 0) {
    CopyFromAudioBuffer(object, record.buffers, position, remaining, written);
    if (remaining == 0) break;
    bool completed = false;
    std::int64_t endPosition = position;
    const qt::OSStatus status = FillAudioBuffer(object, position, completed, endPosition);
    // The last fill may hold less than was asked for. If 1000 frames remain at 9000 and it
    // delivers 300, endPosition is 9300 and remaining drops to 300; the next pass copies those and
    // the loop ends.
    if (completed) {
      remaining = std::min(remaining, endPosition - position);
      silence = true;
    }
    result = status;
    if (status != 0) break;
    if (!completed && object.audioBufferFrames == 0) {
      // Nothing delivered and no end reported: the rest is silence rather
      // than asking forever.
      silence = true;
      break;
    }
  }

  // written counts the frames copied so far, so only the tail from there to size is zeroed.
  if (silence) {
    const std::uint32_t outputs = OutputChannels(object);
    for (std::uint32_t c = 0; c < outputs; ++c) {
      if (record.buffers[c] == nullptr) continue;
      std::fill(record.buffers[c] + written, record.buffers[c] + size, 0.0f);
    }
  }
  // Advanced by copied frames only, not by silence. The early returns above leave the old value in
  // place.
  object.nextAudioPosition = position;
  return result;
}

void ReleaseAudio(Reelwick& object) {
  object.audioExtraction.reset();
  object.audioBufferList.reset();
  // An empty range keeps CopyFromAudioBuffer from serving positions of the freed buffer.
  object.audioBufferStart = 0;
  object.audioBufferFrames = 0;
}

}  // namespace reelwick
