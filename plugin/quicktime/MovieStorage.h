#pragma once
#include <cstdint>

#include "plugin/quicktime/CoreFoundation.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Types.h"

namespace media {
class MovieStorage;
}  // namespace media

// Saving movies into files, and naming the files to save into.
namespace reelwick::qt {

using DataHandler = media::MovieStorage*;

// Storage access flags.
constexpr std::int32_t kDataHCanRead = 1 << 0;
constexpr std::int32_t kDataHCanWrite = 1 << 3;

// Opens the file a data reference names for saving movies into it; *storage
// is null on failure. A storage opened without kDataHCanWrite cannot be
// saved into (paramErr).
OSErr OpenMovieStorage(Handle dataRef, OSType dataRefType, std::int32_t flags, DataHandler* storage);
// Saves the movie into the storage's file (crash-safe: the old movie stays
// readable until the new one is on disk). The movie must come from that
// file.
OSErr UpdateMovieInStorage(Movie movie, DataHandler storage);
// Null is a no-op.
OSErr CloseMovieStorage(DataHandler storage);

// File URLs made of file-system paths.
struct CFURL : CFObject {
  std::string path;  // UTF-8
};
using CFURLRef = const CFURL*;
// A file URL of `length` bytes of a path; null for an empty or relative
// path, or one holding a NUL.
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const std::uint8_t* buffer,
                                                 std::int64_t length, bool isDirectory);
// A data reference to the file a URL names (which need not exist yet).
OSErr QTNewDataReferenceFromCFURL(CFURLRef url, std::uint32_t flags, Handle* dataRef, OSType* dataRefType);

}  // namespace reelwick::qt
