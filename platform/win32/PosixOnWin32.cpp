// The Win32 side of PosixOnWin32.h. Compiled into the platform library of
// the Windows build only.
#ifdef _WIN32
#include "platform/win32/PosixOnWin32.h"

#include <windows.h>

#include <cstdarg>
#include <string>

#include "platform/win32/Win32Text.h"
#include "platform/win32/compat/sys/uio.h"

namespace {

using reelwick::win32::Utf8ToWide;

// errno from the last Win32 error, for the callers' POSIX checks.
int SetErrnoFromWin32(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
      errno = EACCES;
      break;
    case ERROR_LOCK_VIOLATION:
      errno = EWOULDBLOCK;
      break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_INVALID_HANDLE:
      errno = EBADF;
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      errno = ENOMEM;
      break;
    default:
      errno = EIO;
      break;
  }
  return -1;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

void FillStatus(const BY_HANDLE_FILE_INFORMATION& info, DWORD type, struct reelwick_stat* out) {
  *out = {};
  if (type == FILE_TYPE_DISK) {
    out->st_mode = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? S_IFDIR : S_IFREG;
  } else if (type == FILE_TYPE_PIPE) {
    out->st_mode = S_IFIFO;
  } else {
    out->st_mode = S_IFCHR;
  }
  out->st_mode |= (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0644;
  out->st_size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  // 100 ns ticks since 1601 to seconds since 1970.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  out->st_mtime = static_cast<std::time_t>(ticks / 10000000ULL - 11644473600ULL);
  out->st_dev = info.dwVolumeSerialNumber;
  out->st_ino = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  out->st_nlink = info.nNumberOfLinks;
}

// A positioned transfer: the offset travels in the OVERLAPPED record, and
// one call moves at most 1 GiB (a DWORD count), the caller looping for more
// as it does over a short POSIX read or write.
OVERLAPPED OverlappedAt(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

DWORD ChunkOf(std::size_t size) { return size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size); }

}  // namespace

int reelwick_open(const wchar_t* path, int flags, int mode) {
  if ((flags & O_TMPFILE) != 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if ((flags & O_DIRECTORY) != 0) {
    // A folder cannot be opened as a descriptor here; callers that sync a
    // folder skip it, as Windows commits a rename by itself.
    errno = EISDIR;
    return -1;
  }
  if ((flags & O_DIRECT) != 0) {
    // Unbuffered and overlapped: the asynchronous reader's aligned reads.
    const HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING | FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return SetErrnoFromWin32(GetLastError());
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return fd;
  }
  // Shared for reading, writing and deleting, as POSIX files are: a save
  // renames over a file that readers still hold open.
  DWORD access = 0;
  switch (flags & (O_RDONLY | O_WRONLY | O_RDWR)) {
    case O_WRONLY: access = GENERIC_WRITE; break;
    case O_RDWR: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
  }
  DWORD disposition = OPEN_EXISTING;
  if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
    disposition = CREATE_NEW;
  } else if ((flags & O_CREAT) != 0 && (flags & O_TRUNC) != 0) {
    disposition = CREATE_ALWAYS;
  } else if ((flags & O_CREAT) != 0) {
    disposition = OPEN_ALWAYS;
  } else if ((flags & O_TRUNC) != 0) {
    disposition = TRUNCATE_EXISTING;
  }
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, (flags & O_CLOEXEC) == 0};
  const DWORD attributes = (flags & O_CREAT) != 0 && (mode & 0200) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  const HANDLE handle = CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &security,
                                    disposition, attributes | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return SetErrnoFromWin32(GetLastError());
  int runtimeFlags = _O_BINARY;
  if (access == GENERIC_READ) runtimeFlags |= _O_RDONLY;
  if (access == GENERIC_WRITE) runtimeFlags |= _O_WRONLY;
  if ((flags & O_APPEND) != 0) runtimeFlags |= _O_APPEND;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), runtimeFlags);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

int reelwick_open(const char* path, int flags, int mode) {
  const std::wstring wide = Utf8ToWide(path);
  return reelwick_open(wide.c_str(), flags, mode);
}

int reelwick_fstat(int fd, struct reelwick_stat* out) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  const DWORD type = GetFileType(handle);
  BY_HANDLE_FILE_INFORMATION info{};
  if (type == FILE_TYPE_DISK) {
    if (!GetFileInformationByHandle(handle, &info)) return SetErrnoFromWin32(GetLastError());
  }
  FillStatus(info, type, out);
  return 0;
}

int reelwick_stat_path(const char* path, struct reelwick_stat* out) {
  const std::wstring wide = Utf8ToWide(path);
  const HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return SetErrnoFromWin32(GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL ok = GetFileInformationByHandle(handle, &info);
  const DWORD error = GetLastError();
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  if (!ok) return SetErrnoFromWin32(error);
  FillStatus(info, type == FILE_TYPE_UNKNOWN ? FILE_TYPE_DISK : type, out);
  return 0;
}

long long reelwick_pread(int fd, void* buffer, std::size_t size, std::int64_t offset) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED at = OverlappedAt(offset);
  const DWORD chunk = ChunkOf(size);
  DWORD got = 0;
  if (!ReadFile(handle, buffer, chunk, &got, &at)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    if (error == ERROR_IO_PENDING) {
      if (!GetOverlappedResult(handle, &at, &got, TRUE)) {
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : SetErrnoFromWin32(GetLastError());
      }
      return got;
    }
    return SetErrnoFromWin32(error);
  }
  return got;
}

long long reelwick_pwrite(int fd, const void* buffer, std::size_t size, std::int64_t offset) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED at = OverlappedAt(offset);
  const DWORD chunk = ChunkOf(size);
  DWORD put = 0;
  if (!WriteFile(handle, buffer, chunk, &put, &at)) return SetErrnoFromWin32(GetLastError());
  return put;
}

int reelwick_fsync(int fd) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  // A read-only handle has nothing to flush; POSIX succeeds there too.
  if (!FlushFileBuffers(handle) && GetLastError() != ERROR_ACCESS_DENIED) return SetErrnoFromWin32(GetLastError());
  return 0;
}

int reelwick_ftruncate(int fd, std::int64_t size) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE || size < 0) {
    errno = size < 0 ? EINVAL : EBADF;
    return -1;
  }
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  if (!SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end)) {
    return SetErrnoFromWin32(GetLastError());
  }
  return 0;
}

int reelwick_fcntl(int, int command, ...) {
  // Only the status flags are asked for, to clear O_NONBLOCK, which this
  // build never sets.
  return command == F_GETFL || command == F_SETFL ? 0 : (errno = EINVAL, -1);
}

// Windows byte-range locks are mandatory: a lock over the file's data would
// stop every other handle, the save's own reader among them, from reading
// it. flock's locks are advisory, so the lock is taken on one byte far past
// any data, which only other lockers contend for.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0xFFFFFFF0;

int reelwick_flock(int fd, int operation) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  if ((operation & LOCK_UN) != 0) {
    return UnlockFileEx(handle, 0, 1, 0, &at) ? 0 : SetErrnoFromWin32(GetLastError());
  }
  DWORD flags = (operation & LOCK_EX) != 0 ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  if ((operation & LOCK_NB) != 0) flags |= LOCKFILE_FAIL_IMMEDIATELY;
  if (LockFileEx(handle, flags, 0, 1, 0, &at)) return 0;
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return SetErrnoFromWin32(error);
}

int reelwick_unlink(const wchar_t* path) { return DeleteFileW(path) ? 0 : SetErrnoFromWin32(GetLastError()); }

int reelwick_unlink(const char* path) { return reelwick_unlink(Utf8ToWide(path).c_str()); }

int reelwick_rename(const wchar_t* from, const wchar_t* to) {
  // POSIX's rename replaces the target in one step; MoveFileEx does when
  // asked to, and waits for the data to reach the disk first.
  return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0
                                                                                   : SetErrnoFromWin32(GetLastError());
}

int reelwick_rename(const char* from, const char* to) {
  return reelwick_rename(Utf8ToWide(from).c_str(), Utf8ToWide(to).c_str());
}

int reelwick_kill(int pid, int signal) {
  if (signal != 0) {
    errno = EINVAL;
    return -1;
  }
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EPERM : ESRCH;
    return -1;
  }
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  if (!running) {
    errno = ESRCH;
    return -1;
  }
  return 0;
}

int reelwick_linkat(int, const char*, int, const char*, int) {
  errno = ENOSYS;
  return -1;
}

std::FILE* reelwick_fopen(const char* path, const char* mode) {
  const std::wstring widePath = Utf8ToWide(path);
  const std::wstring wideMode = Utf8ToWide(mode);
  return _wfopen(widePath.c_str(), wideMode.c_str());
}

int reelwick_setenv(const char* name, const char* value, int overwrite) {
  const std::wstring wideName = Utf8ToWide(name);
  if (overwrite == 0 && _wgetenv(wideName.c_str()) != nullptr) return 0;
  // Both the wide and the narrow environment: the runtime keeps the two.
  if (_wputenv_s(wideName.c_str(), Utf8ToWide(value).c_str()) != 0) return -1;
  return 0;
}

long long reelwick_writev(int fd, const struct iovec* pieces, int count) {
  long long total = 0;
  for (int i = 0; i < count; ++i) {
    const int put = _write(fd, pieces[i].iov_base, static_cast<unsigned>(pieces[i].iov_len));
    if (put < 0) return total > 0 ? total : -1;
    total += put;
    if (static_cast<std::size_t>(put) < pieces[i].iov_len) break;
  }
  return total;
}

#endif  // _WIN32
