#pragma once
#include <cstdint>

#include "plugin/hostsdk/Layout.h"

namespace reelwick {

#pragma pack(push, 1)

// One buffer of a buffer list: how many interleaved channels it holds, how
// many bytes of room (or, after a fill, of data) it has, and where.
struct AudioBuffer {
  std::uint32_t mNumberChannels;
  std::uint32_t mDataByteSize;
  void* mData;
};

// The toolbox's buffer list: a count and that many buffers; the block that
// holds it is allocated for the real count.
struct AudioBufferList {
  std::uint32_t mNumberBuffers;
  AudioBuffer mBuffers[1];
};

#pragma pack(pop)

REELWICK_PIN_OFFSET(AudioBuffer, mDataByteSize, 4);
REELWICK_PIN_OFFSET(AudioBuffer, mData, 8);
REELWICK_PIN_SIZE(AudioBuffer, 12);
REELWICK_PIN_OFFSET(AudioBufferList, mBuffers, 4);

}  // namespace reelwick
