#pragma once
#include <cstdint>

#include "media/engine/Result.h"

// The movie-toolbox vocabulary the plug-in's code is written in. Every
// QuickTime operation the plug-in uses is declared in this folder and answered
// by the movie engine; nothing else in the plug-in talks to the engine.
namespace reelwick::qt {

using OSErr = std::int16_t;
using OSStatus = std::int32_t;
using OSType = std::uint32_t;
using Fixed = std::int32_t;  // 16.16
using TimeValue = std::int32_t;
using TimeScale = std::int32_t;
using TimeValue64 = std::int64_t;

constexpr OSErr noErr = 0;
constexpr OSErr paramErr = media::err::kParam;
constexpr OSErr memFullErr = media::err::kMemFull;
constexpr OSErr fnfErr = media::err::kFileNotFound;

using media::FourCC;

}  // namespace reelwick::qt
