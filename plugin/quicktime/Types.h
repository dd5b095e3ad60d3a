#pragma once
#include <cstdint>

#include "media/engine/Result.h"

namespace media {
class Movie;
class Track;
class Media;
class MovieAudioExtraction;
class GWorld;
}  // namespace media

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

// Engine objects as the plug-in holds them: plain pointers it owns until it
// hands them back to the matching dispose call.
using Movie = media::Movie*;
using Track = media::Track*;
using Media = media::Media*;
using MovieAudioExtractionRef = media::MovieAudioExtraction*;
using GWorldPtr = media::GWorld*;

// The 40-byte stream description of sound: rate, format, layout of packets
// and frames.
struct AudioStreamBasicDescription {
  double mSampleRate = 0;
  std::uint32_t mFormatID = 0;
  std::uint32_t mFormatFlags = 0;
  std::uint32_t mBytesPerPacket = 0;
  std::uint32_t mFramesPerPacket = 0;
  std::uint32_t mBytesPerFrame = 0;
  std::uint32_t mChannelsPerFrame = 0;
  std::uint32_t mBitsPerChannel = 0;
  std::uint32_t mReserved = 0;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40);

}  // namespace reelwick::qt

// Geometry, time records and the read side's result codes (movie engine
// vocabulary under the toolbox's names).
#include "media/movie/Matrix.h"
#include "media/movie/MovieErrors.h"
namespace media {
class UserData;
}  // namespace media
namespace reelwick::qt {

using Rect = media::Rect;
using MatrixRecord = media::Matrix;
using FixedPoint = media::FixedPoint;
using Str255 = unsigned char[256];
using StringPtr = unsigned char*;
using ConstStr255Param = const unsigned char*;
using UserData = media::UserData*;
using ByteCount = std::uint64_t;
using TimeBase = void*;

// A time value in a scale, as time conversions take and give it.
struct TimeRecord {
  TimeValue64 value = 0;
  TimeScale scale = 0;
  TimeBase base = nullptr;
};

constexpr Fixed fixed1 = 0x10000;

constexpr OSErr bdNamErr = media::err::kBadFileName;
constexpr OSErr eofErr = media::err::kEndOfFile;
constexpr OSErr ioErr = media::err::kIO;
constexpr OSErr couldNotResolveDataRef = media::err::kCouldNotResolveDataRef;
constexpr OSErr invalidMedia = media::err::kInvalidMedia;
constexpr OSErr invalidTrack = media::err::kInvalidTrack;
constexpr OSErr invalidMovie = media::err::kInvalidMovie;
constexpr OSErr noMovieFound = media::err::kNotAMovieFile;
constexpr OSErr invalidTime = media::err::kInvalidTime;
constexpr OSErr userDataItemNotFound = media::err::kUserDataItemNotFound;
constexpr OSErr badTrackIndex = media::err::kBadTrackIndex;
constexpr OSErr invalidSampleNum = media::err::kInvalidSampleNum;
constexpr OSErr invalidSampleDescIndex = media::err::kInvalidSampleDescIndex;
constexpr OSErr invalidSampleDescription = media::err::kInvalidSampleDescription;
constexpr OSErr badDataRefIndex = media::err::kBadDataRefIndex;
constexpr OSErr kQTPropertyNotSupportedErr = media::err::kPropertyNotSupported;
constexpr OSErr kQTPropertyBadValueSizeErr = media::err::kPropertyBadValueSize;

}  // namespace reelwick::qt
