#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "plugin/quicktime/AudioBuffers.h"
#include "plugin/quicktime/Owner.h"

namespace reelwick {

// The read-ahead buffer list is one block from the C allocator.
struct AudioBufferListDisposer {
  void operator()(AudioBufferList* list) const { std::free(list); }
};
using AudioBufferListOwner = qt::Owner<AudioBufferList*, AudioBufferListDisposer>;

// The read-ahead buffer holds this many sample frames per channel.
constexpr std::uint32_t kAudioBufferFrames = 8192;

// Bytes of the list's header (count and descriptors), rounded up to 16 so
// the sample data after it starts aligned.
constexpr std::size_t AudioBufferListHeaderSize(std::uint32_t buffers) {
  return (sizeof(std::uint32_t) + sizeof(AudioBuffer) * buffers + 15) / 16 * 16;
}

}  // namespace reelwick
