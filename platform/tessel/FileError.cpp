#include "platform/tessel/FileError.h"

#include <cerrno>

namespace Tessel {

FileError FileErrorFromSystem(int code, bool creating) {
  switch (code) {
    case 0:
      return FileError::kNone;
    case ENOENT:
      return creating ? FileError::kNoFolder : FileError::kNotFound;
    case ENOTDIR:
      return FileError::kNoFolder;
    case EACCES:
      return FileError::kPermission;
    // Linux answers EPERM, not EACCES, for a file marked immutable or
    // append-only: the permission bits would allow the change.
    case EPERM:
      return FileError::kLocked;
    case EROFS:
      return FileError::kReadOnlyVolume;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileError::kDiskFull;
    case EWOULDBLOCK:
    case ETXTBSY:
      return FileError::kBusy;
    case EISDIR:
    case ENXIO:
    case ENODEV:
      return FileError::kNotAFile;
    case ENAMETOOLONG:
      return FileError::kNameTooLong;
    default:
      return FileError::kIO;
  }
}

}  // namespace Tessel
