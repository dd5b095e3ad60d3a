#pragma once
#include <cstdint>

namespace media {

// The engine reports results as the 16-bit codes movie-toolbox callers expect.
using Result = std::int16_t;

namespace err {
constexpr Result kNone = 0;
// File-system results, each a distinct toolbox code so that the reason
// reaches the person reading the message.
constexpr Result kDiskFull = -34;         // no space or quota left
constexpr Result kIO = -36;               // the device or the system failed
constexpr Result kBadFileName = -37;      // also a name longer than the system takes
constexpr Result kEndOfFile = -39;
constexpr Result kFileNotFound = -43;
constexpr Result kWriteProtected = -44;   // the volume is mounted read-only
constexpr Result kFileLocked = -45;       // the file is marked unchangeable
constexpr Result kFileBusy = -47;         // another writer holds the file's lock
constexpr Result kDuplicateFileName = -48;  // the destination is a file the operation reads
constexpr Result kParam = -50;
constexpr Result kPermission = -54;       // not allowed to open the file this way
constexpr Result kNoSuchFolder = -120;    // a folder on the path does not exist
constexpr Result kNotAFile = -1302;       // a folder, pipe or device, not a regular file
constexpr Result kMemFull = -108;
constexpr Result kUserCanceled = -128;
constexpr Result kCouldNotResolveDataRef = -2000;
constexpr Result kNoHandler = -2003;
constexpr Result kInvalidMedia = -2008;
constexpr Result kInvalidTrack = -2009;
constexpr Result kInvalidMovie = -2010;
constexpr Result kNotAMovieFile = -2048;
constexpr Result kNoCodec = -8961;
// Component manager: the component could not be found or opened.
constexpr Result kBadComponentInstance = -2147;
constexpr Result kGestaltUndefSelector = -5551;
}  // namespace err

// Four-character code with the first character in the most significant byte.
constexpr std::uint32_t FourCC(const char (&text)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

}  // namespace media
