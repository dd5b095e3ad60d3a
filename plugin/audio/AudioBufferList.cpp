#include <cstdlib>

#include "plugin/audio/AudioBufferList.h"
#include "plugin/audio/AudioImport.h"
#include "plugin/entry/Reelwick.h"

namespace reelwick {
namespace {
// The block grows with the square of the channel count (each channel's
// block has room for all channels' samples), so a description claiming more
// channels than any recording has gets no buffer rather than gigabytes.
constexpr std::uint32_t kMaxBufferChannels = 64;
}  // namespace

bool AllocateAudioBufferList(Reelwick& object) {
  if (object.audioBufferList != nullptr) return true;
  const std::uint32_t n = object.audioFormat.mChannelsPerFrame;
  if (n == 0 || n > kMaxBufferChannels) return false;
  const std::size_t header = AudioBufferListHeaderSize(n);
  const std::size_t blockBytes = static_cast<std::size_t>(n) * kAudioBufferFrames * sizeof(float);
  auto* base = static_cast<std::uint8_t*>(std::calloc(1, header + blockBytes * n));
  if (base == nullptr) return false;
  auto* list = reinterpret_cast<AudioBufferList*>(base);
  list->mNumberBuffers = n;
  AudioBuffer* buffers = list->mBuffers;
  for (std::uint32_t i = 0; i < n; ++i) {
    buffers[i].mNumberChannels = 1;
    buffers[i].mDataByteSize = static_cast<std::uint32_t>(blockBytes);
    buffers[i].mData = base + header + blockBytes * i;
  }
  object.audioBufferList.reset(list);
  return true;
}

}  // namespace reelwick
