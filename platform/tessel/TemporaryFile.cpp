/*
 * Replaces a file in one step: Create opens a scratch file in the target's folder, the owner fills
 * it through the descriptor, and Commit renames it over the target. The scratch file has no name
 * where the file system allows that, and name_ stays empty until Commit links it; elsewhere it is
 * named from the start. Discard closes the descriptor and removes a name that was not committed.
 * Create also sweeps the folder for named leftovers of ended processes.
 */
#include "platform/tessel/TemporaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>

namespace Tessel {

namespace {

constexpr const char* kPrefix = ".reelwick-";
constexpr const char* kSuffix = ".tmp";
// A leftover this recently written may belong to a process in another
// process namespace, which looks ended from here.
constexpr std::time_t kQuietSeconds = 60;

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string NextName(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  // The first name made by process 412 is .reelwick-412-1.tmp. The process number lets
  // SweepLeftovers look for the owner, and the atomic counter keeps threads of one process apart.
  return Join(folder, kPrefix + std::to_string(::getpid()) + "-" + std::to_string(++counter) + kSuffix);
}

// The process number in a leftover's name, or 0 when the name is not one.
long OwnerOf(const std::string& name) {
  const std::string prefix = kPrefix;
  const std::string suffix = kSuffix;
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return 0;
  }
  long pid = 0;
  std::size_t i = prefix.size();
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    pid = pid * 10 + (name[i] - '0');
    // Bounds the number so that the later cast to pid_t keeps its value.
    if (pid > 1 << 30) return 0;
  }
  if (i == prefix.size() || name[i] != '-') return 0;
  // Only digits may stand between the dash and the suffix: .reelwick-412-7.tmp gives 412, while
  // .reelwick-412-x.tmp gives 0 and is left alone.
  for (++i; i < name.size() - suffix.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
  }
  return pid;
}

// A rename changes the folder's entries, which flushing the file itself need not store. A failure
// here is not reported.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void TemporaryFile::SweepLeftovers(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), &::closedir);
  if (!listing) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string name = entry->d_name;
    const long owner = OwnerOf(name);
    if (owner <= 0 || owner == ::getpid()) continue;
    // Signal 0 delivers nothing and only tests for the process. Any error but ESRCH, such as EPERM
    // for another user's process, means it may still run, so its file is kept.
    if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
    const std::string path = Join(folder, name);
    struct stat info {};
    // lstat judges a symbolic link as itself, so a link with a matching name is skipped.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || now - info.st_mtime < kQuietSeconds) continue;
    ::unlink(path.c_str());
  }
}

FileError TemporaryFile::Create(const std::string& target, unsigned mode) {
  Discard();
  if (target.empty() || target.back() == '/') return FileError::kNotAFile;
  // The scratch file shares the target's folder because rename cannot cross file systems.
  const std::string folder = FolderOf(target);
  SweepLeftovers(folder);
  target_ = target;
  committed_ = false;
  const mode_t bits = static_cast<mode_t>(mode & 07777);
  file_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, bits);
  if (file_ >= 0) return FileError::kNone;
  const int unnamed = errno;
  // Only a file system without unnamed files is worth a second try.
  if (unnamed != EOPNOTSUPP && unnamed != EISDIR && unnamed != EINVAL) {
    return FileErrorFromSystem(unnamed, true);
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    name_ = NextName(folder);
    // O_EXCL refuses a name already in use with EEXIST, and the next pass tries a new number; any
    // other error ends the loop.
    file_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, bits);
    if (file_ >= 0) return FileError::kNone;
    if (errno != EEXIST) break;
  }
  const int error = errno;
  name_.clear();
  return FileErrorFromSystem(error, true);
}

FileError TemporaryFile::Commit() {
  if (file_ < 0 || committed_) return FileError::kIO;
  const std::string folder = FolderOf(target_);
  if (name_.empty()) {
    // An unnamed file gets a name first; a rename then replaces the target
    // in one step, which linking alone cannot do.
    const std::string name = NextName(folder);
    // The /proc route needs /proc mounted; the AT_EMPTY_PATH route does without it but may need a
    // privilege. Either one is enough.
    const std::string self = "/proc/self/fd/" + std::to_string(file_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
        ::linkat(file_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) != 0) {
      return FileErrorFromSystem(errno, true);
    }
    // Kept before the rename, so that Discard can remove the name if the rename fails.
    name_ = name;
  }
  if (std::rename(name_.c_str(), target_.c_str()) != 0) return FileErrorFromSystem(errno, true);
  // The scratch name no longer exists, so Discard must find nothing to unlink. The descriptor
  // stays open until then.
  name_.clear();
  committed_ = true;
  SyncFolder(folder);
  return FileError::kNone;
}

void TemporaryFile::Discard() {
  // For a file still unnamed, closing its last descriptor is enough to free it.
  if (file_ >= 0) ::close(file_);
  file_ = -1;
  if (!name_.empty() && !committed_) ::unlink(name_.c_str());
  name_.clear();
}

}  // namespace Tessel
