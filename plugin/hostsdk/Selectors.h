#pragma once
#include <cstdint>

namespace reelwick {

// The selector numbers of xImportEntry. Numbers not listed are not supported.
// They live in their own namespace because each handler carries the name of
// its selector.
namespace sel {
enum Selector : std::int32_t {
  SelStartup = 0,
  SelShutdown = 1,
  SelCloseFile = 8,
  SelDisposeFile = 9,
  SelGetAnalysis = 12,
  SelGetSampleTable = 13,
  SelGetIndFormat = 14,
  SelGetUserData = 23,
  SelSetUserData = 24,
  SelGetAudio = 25,
  SelGetIndPixelFormat = 27,
  SelAnswer100 = 28,
  SelResetAudio = 29,
  SelGetNextAudio = 30,
  SelAnswer101 = 36,
  SelGetInfo = 37,
  SelOpenFile = 39,
  SelFileOperation = 40,
  SelCheckExtension = 43,
  SelTrimFile = 44,
  SelGetFrameSize = 45,
  SelCreateAsyncImporter = 46,
  SelGetFrame = 47,
  SelGetTimecode = 52,
  SelSetTimecode = 53,
  SelGetCodecList = 54,
  SelGetDVInfo = 55,
};
}  // namespace sel

constexpr std::int32_t kHighestSelector = sel::SelGetDVInfo;

// The selector's name as the diagnostics print it, or null for an unknown one.
const char* SelectorName(std::int32_t selector);

}  // namespace reelwick
