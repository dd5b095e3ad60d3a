#pragma once
// The Windows build's file calls. The engine, the plug-in and the tool speak
// the POSIX file calls on UTF-8 paths; on Windows this header, included
// before every source of the build, turns those calls into the wide Win32
// and C runtime ones: paths go through UTF-16, so any name opens; reads and
// writes at an offset are overlapped ReadFile/WriteFile; locks are
// LockFileEx over the whole file; a rename replaces its target as POSIX's
// does. Nothing here is compiled on other systems.
#if defined(_WIN32) && defined(__cplusplus)
// A stand-in for system headers: one name for a call and its record, as
// POSIX has it, is what -Wshadow would otherwise report.
#pragma GCC system_header

// The C++ library's own headers first: their members named open or rename
// are compiled into the library and must keep their names.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Flags without a Windows meaning: a descriptor is never inherited
// (O_NOINHERIT), opens never wait, and the Linux-only kinds of open fail as
// they do on a file system that lacks them, which sends callers to their
// portable path.
#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif
#define O_NONBLOCK 0
#define O_DIRECTORY 0x01000000
#define O_TMPFILE 0x02000000
// Direct reads: the asynchronous reader's unbuffered handle.
#define O_DIRECT 0x04000000
#define F_GETFL 3
#define F_SETFL 4
#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8
#define AT_FDCWD (-100)
#define AT_SYMLINK_FOLLOW 0x400
#define AT_EMPTY_PATH 0x1000
#ifndef EDQUOT
#define EDQUOT 10069
#endif
#ifndef ESRCH
#define ESRCH 3
#endif

// What the callers read of a file's status. The size and times are 64-bit;
// st_dev and st_ino are the volume serial number and the file index, so two
// paths of one file compare equal as they do on POSIX.
struct reelwick_stat {
  unsigned st_mode;
  std::int64_t st_size;
  std::time_t st_mtime;
  std::uint64_t st_dev;
  std::uint64_t st_ino;
  unsigned st_nlink;
};

extern "C++" {
int reelwick_open(const char* path, int flags, int mode = 0644);
int reelwick_open(const wchar_t* path, int flags, int mode = 0644);
int reelwick_stat_path(const char* path, struct reelwick_stat* out);
int reelwick_fstat(int fd, struct reelwick_stat* out);
long long reelwick_pread(int fd, void* buffer, std::size_t size, std::int64_t offset);
long long reelwick_pwrite(int fd, const void* buffer, std::size_t size, std::int64_t offset);
int reelwick_fsync(int fd);
int reelwick_ftruncate(int fd, std::int64_t size);
int reelwick_fcntl(int fd, int command, ...);
int reelwick_flock(int fd, int operation);
int reelwick_unlink(const char* path);
int reelwick_unlink(const wchar_t* path);
int reelwick_rename(const char* from, const char* to);
int reelwick_rename(const wchar_t* from, const wchar_t* to);
int reelwick_kill(int pid, int signal);
int reelwick_linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags);
std::FILE* reelwick_fopen(const char* path, const char* mode);
int reelwick_setenv(const char* name, const char* value, int overwrite);
}

#undef stat
#undef fstat
#undef lstat
#define stat reelwick_stat
#define lstat reelwick_stat_path
#define fstat reelwick_fstat
#define open reelwick_open
#define pread reelwick_pread
#define pwrite reelwick_pwrite
#define fsync reelwick_fsync
#define fdatasync reelwick_fsync
#define ftruncate reelwick_ftruncate
#define fcntl reelwick_fcntl
#define flock reelwick_flock
#define unlink reelwick_unlink
#define rename reelwick_rename
#define kill reelwick_kill
#define linkat reelwick_linkat
#define fopen reelwick_fopen
#define setenv reelwick_setenv

// `stat(path, &info)` is the call, `struct stat` the record: one name for
// both, as POSIX has it.
inline int reelwick_stat(const char* path, struct reelwick_stat* out) { return reelwick_stat_path(path, out); }

// std::rename and std::fopen name the same calls.
namespace std {
using ::reelwick_fopen;
using ::reelwick_rename;
}  // namespace std

#endif  // _WIN32 && __cplusplus
