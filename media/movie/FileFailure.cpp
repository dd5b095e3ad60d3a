/*
 * Turns platform file errors into engine codes and keeps the calling thread's latest failure in
 * the platform's record. FailedWithSystemError() translates a system code and goes through
 * Failed(), which fills the record and hands the code back.
 */
#include "media/movie/FileFailure.h"

namespace media {

namespace {

FileFailure& Latest() { return Tessel::ThisThreadsFileFailure(); }

}  // namespace

Result ResultOf(Tessel::FileError error) {
  using Tessel::FileError;
  switch (error) {
    case FileError::kNone: return err::kNone;
    case FileError::kNotFound: return err::kFileNotFound;
    case FileError::kNoFolder: return err::kNoSuchFolder;
    case FileError::kPermission: return err::kPermission;
    case FileError::kLocked: return err::kFileLocked;
    case FileError::kReadOnlyVolume: return err::kWriteProtected;
    case FileError::kDiskFull: return err::kDiskFull;
    case FileError::kBusy: return err::kFileBusy;
    case FileError::kNotAFile: return err::kNotAFile;
    case FileError::kNameTooLong: return err::kBadFileName;
    case FileError::kIO: return err::kIO;
  }
  // Reached only by a value outside the listed cases, which have no default.
  return err::kIO;
}

const FileFailure& LastFileFailure() { return Latest(); }

void ClearFileFailure() { Latest() = FileFailure{}; }

Result Failed(Result code, const std::string& path, const char* step) {
  // Success leaves an earlier failure on record, so the record alone doesn't show that the latest
  // call failed.
  if (code != err::kNone) Latest() = FileFailure{code, path, step};
  return code;
}

Result FailedWithSystemError(int systemCode, const std::string& path, const char* step, bool creating) {
  return Failed(ResultOf(Tessel::FileErrorFromSystem(systemCode, creating)), path, step);
}

}  // namespace media
