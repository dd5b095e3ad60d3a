#pragma once
#include <cstdint>

namespace reelwick {

// Host return codes of xImportEntry. QuickTime errors handed through are the
// engine's 16-bit codes sign-extended.
//
// The host reads a code in the light of the selector it called, so the same
// number means different things to different selectors (4 is a failed
// allocation to the user-data selectors, a failed render to the frame
// selector, a move without an importer to the file operation). The codes the
// dispatcher and the description give are in `rc` itself; each handler family
// that adds its own has a namespace here, so that one name never stands for
// two numbers and every number a handler returns is found in one file.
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

// SelGetAudio, SelResetAudio and SelGetNextAudio.
namespace audio {
constexpr std::int32_t kPastTheEnd = 1;
constexpr std::int32_t kNoMovie = 2;
}  // namespace audio

// SelGetFrame.
namespace frame {
constexpr std::int32_t kPassThroughFailed = 3;
constexpr std::int32_t kRenderFailed = 4;
}  // namespace frame

// SelGetTimecode and SelSetTimecode.
namespace timecode {
constexpr std::int32_t kWriteFailed = 2;
constexpr std::int32_t kNoTimecode = 12;
}  // namespace timecode

// SelGetUserData and SelSetUserData.
namespace userdata {
constexpr std::int32_t kWriteFailed = 2;
constexpr std::int32_t kNoMemory = 4;
constexpr std::int32_t kBufferTooSmall = 5;
constexpr std::int32_t kNoItem = 16;
constexpr std::int32_t kNoCopy = 16;
}  // namespace userdata

// SelTrimFile.
namespace trim {
constexpr std::int32_t kTrimFailed = 2;
}  // namespace trim

// SelFileOperation.
namespace fileop {
constexpr std::int32_t kMoveWithoutObject = 4;
constexpr std::int32_t kOperationFailed = 14;
}  // namespace fileop

// SelGetDVInfo.
namespace dvinfo {
constexpr std::int32_t kUnparsableFrame = 3;
constexpr std::int32_t kNoDVVideo = 5;
}  // namespace dvinfo

// The asynchronous importer's operations.
namespace async {
constexpr std::int32_t kNotReady = 2;
constexpr std::int32_t kNoFrame = 3;
constexpr std::int32_t kNoBuffer = 4;
constexpr std::int32_t kInitializeFailed = 22;
}  // namespace async
}  // namespace rc

}  // namespace reelwick
