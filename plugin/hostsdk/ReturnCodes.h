#pragma once
#include <cstdint>

namespace reelwick {

// Host return codes of xImportEntry. QuickTime errors handed through are the
// engine's 16-bit codes sign-extended.
namespace rc {
constexpr std::int32_t kSuccess = 0;
constexpr std::int32_t kNoVideoSamples = 1;
constexpr std::int32_t kDescribeError = 2;
constexpr std::int32_t kUnsupported = 3;
constexpr std::int32_t kNoObject = 5;
constexpr std::int32_t kNoPictureOrSound = 6;
constexpr std::int32_t kNoDecompressor = 9;
constexpr std::int32_t kStartupFailed = 13;
constexpr std::int32_t kMoreSequences = 18;
constexpr std::int32_t kLastSequence = 19;
constexpr std::int32_t kMpeg4Extension = 20;
constexpr std::int32_t kCreateFailed = 99;
constexpr std::int32_t kAnswer100 = 100;
constexpr std::int32_t kAnswer101 = 101;
constexpr std::int32_t kUserCancelled = 300;
constexpr std::int32_t kEndOfList = 301;
}  // namespace rc

}  // namespace reelwick
