#pragma once

namespace Tessel {

// What went wrong with a file, in the terms a person acts on. The system's
// own codes (errno here; GetLastError() on Windows, mapped in that system's
// file) are turned into these in one place, so every layer words the same
// failure the same way.
enum class FileError {
  kNone,
  kNotFound,        // no file of that name
  kNoFolder,        // a folder on the way to it does not exist
  kPermission,      // the user may not open the file (or its folder) this way
  kLocked,          // the file is marked unchangeable (immutable, append-only)
  kReadOnlyVolume,  // the file system holding it is mounted read-only
  kDiskFull,        // no space, or no quota, left
  kBusy,            // another program holds the file's lock
  kNotAFile,        // a folder, a pipe or a device where a regular file was expected
  kNameTooLong,     // the name, or the whole path, is longer than the system takes
  kIO,              // anything else: the device or the system failed
};

// The error behind a system code. `creating` says the call was to make a
// new file, where a missing name means a missing folder rather than a
// missing file.
FileError FileErrorFromSystem(int code, bool creating = false);

}  // namespace Tessel
