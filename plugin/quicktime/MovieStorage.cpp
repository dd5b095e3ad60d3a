/*
 * Opens files for saving movies into, and turns file-system paths into URLs and then into data
 * references. The two halves meet in the path: QTNewDataReferenceFromCFURL stores it in a handle,
 * and OpenMovieStorage reads it back with DataReferencePath. A storage is owned by the caller from
 * OpenMovieStorage until CloseMovieStorage, with any UpdateMovieInStorage calls between them.
 */
#include "plugin/quicktime/MovieStorage.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "media/movie/Movie.h"
#include "media/write/MovieStorage.h"
#include "plugin/quicktime/Movies.h"
#include "platform/quillon/PathText.h"

namespace reelwick::qt {

namespace {

OSErr Answer(OSErr result) {
  media::SetMoviesError(result);
  return result;
}

}  // namespace

OSErr OpenMovieStorage(Handle dataRef, OSType dataRefType, std::int32_t flags, DataHandler* storage) {
  if (storage) *storage = nullptr;
  if (!dataRef || !storage) return Answer(paramErr);
  if (dataRefType != AliasDataHandlerSubType) return Answer(media::err::kNoHandler);
  // Asking for reading alone, flags of 1, is refused at opening, before the file is touched.
  if ((flags & kDataHCanWrite) == 0) return Answer(paramErr);
  std::string path = DataReferencePath(dataRef, dataRefType);
  if (path.empty()) return Answer(media::err::kInvalidDataRef);
  // Holds the storage until opening has succeeded; release() then passes ownership to the caller.
  std::unique_ptr<media::MovieStorage> opened;
  OSErr result = media::MovieStorage::Open(path, opened);
  if (result != noErr) return Answer(result);
  *storage = opened.release();
  return Answer(noErr);
}

OSErr UpdateMovieInStorage(Movie movie, DataHandler storage) {
  if (!movie) return Answer(invalidMovie);
  if (!storage) return Answer(paramErr);
  return Answer(storage->Update(*movie));
}

OSErr CloseMovieStorage(DataHandler storage) {
  // The pointer is dangling after this. The noErr that follows also replaces an earlier recorded
  // error.
  delete storage;
  return Answer(noErr);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const std::uint8_t* buffer, std::int64_t length,
                                                 bool) {
  if (!buffer || length <= 0) return nullptr;
  // The length is explicit, so the buffer needs no terminating NUL.
  std::string path(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
  // The long-path form is a file-system path too, as the host's system
  // reads it.
  if (path.rfind("\\\\?\\", 0) == 0) path.erase(0, 4);
  // A path that was nothing but the four-character prefix is empty by now.
  if (path.empty()) return nullptr;
  // Only full paths: a leading slash here, a drive or a share on Windows.
  if (path.find('\0') != std::string::npos || !quillon::utility::PathFromUtf8(path).is_absolute()) return nullptr;
  // With nothrow a failed allocation gives null, which the next line can test.
  auto* url = new (std::nothrow) CFURL;
  if (!url) return nullptr;
  url->path = std::move(path);
  return url;
}

OSErr QTNewDataReferenceFromCFURL(CFURLRef url, std::uint32_t, Handle* dataRef, OSType* dataRefType) {
  if (dataRef) *dataRef = nullptr;
  if (!url || !dataRef || !dataRefType) return Answer(paramErr);
  // The extra byte holds the terminating NUL that DataReferencePath searches for: a path of 10
  // bytes makes a handle of 11.
  Handle made = NewHandle(static_cast<Size>(url->path.size() + 1));
  if (!made) return Answer(memFullErr);
  std::memcpy(*made, url->path.c_str(), url->path.size() + 1);
  *dataRef = made;
  *dataRefType = AliasDataHandlerSubType;
  return Answer(noErr);
}

}  // namespace reelwick::qt
