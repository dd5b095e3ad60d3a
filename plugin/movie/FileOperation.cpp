#include "plugin/movie/FileOperation.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/tessel/CriticalSection.h"
#include "platform/tessel/PathUtils.h"
#include "platform/tessel/StringUtils.h"
#include "platform/tessel/TemporaryFile.h"
#include "plugin/audio/AudioImport.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/FileOperationRecord.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/movie/OpenMovieAtPath.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/Movies.h"

namespace reelwick {

namespace {

std::string SystemPath(const std::u16string& path) {
  return Tessel::MakeStdString(Tessel::PathUtils::Win::StripUNC(Tessel::PathUtils::ToNormalizedPath(path)));
}

// Owns a file descriptor.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int value) : fd(value) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool SameFile(const std::string& a, const std::string& b) {
  struct stat x {}, y {};
  if (::stat(a.c_str(), &x) != 0 || ::stat(b.c_str(), &y) != 0) return false;
  return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t put = ::write(fd, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

bool CopySystemFile(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return false;
  // A copy onto itself is already done; writing it would empty the source.
  if (SameFile(from, to)) return true;
  Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (in.fd < 0 || ::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // The copy takes the target's name only when whole: a file there stays
  // intact until then, and a failure (or a kill) leaves no part-copy.
  Tessel::TemporaryFile out;
  if (out.Create(to, info.st_mode & 0777) != Tessel::FileError::kNone) return false;
  std::vector<std::uint8_t> buffer(1 << 20);
  for (;;) {
    ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    if (!WriteAll(out.File(), buffer.data(), static_cast<std::size_t>(got))) return false;
  }
  return ::fsync(out.File()) == 0 && out.Commit() == Tessel::FileError::kNone;
}

// Opens the movie at `path` as the object's movie; false when none opened.
bool OpenAsMovie(Reelwick& object, const std::u16string& path) {
  qt::Movie movie = nullptr;
  if (OpenMovieAtPath(path, &movie) != qt::noErr || movie == nullptr) {
    qt::DisposeMovie(movie);
    return false;
  }
  object.movie = movie;
  return true;
}

void DropMovie(Reelwick& object) {
  // The audio extraction reads from the movie; it ends with it.
  ReleaseAudio(object);
  qt::DisposeMovie(object.movie);
  object.movie = nullptr;
}

}  // namespace

bool CopyFileAtPath(const std::u16string& source, const std::u16string& target) {
  return CopySystemFile(SystemPath(source), SystemPath(target));
}

bool MoveFileAtPath(const std::u16string& source, const std::u16string& target) {
  const std::string from = SystemPath(source);
  const std::string to = SystemPath(target);
  if (from.empty() || to.empty()) return false;
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  // Across file systems: the copy must be whole before the source goes.
  return CopySystemFile(from, to) && ::unlink(from.c_str()) == 0;
}

bool DeleteFileAtPath(const std::u16string& path) {
  const std::string name = SystemPath(path);
  return !name.empty() && (::unlink(name.c_str()) == 0 || errno == ENOENT);
}

std::int32_t SelFileOperation(void* param1) {
  Tessel::CriticalSectionLock lock(GlobalCriticalSection());
  const auto* record = static_cast<const host::FileOperationRecord*>(param1);
  if (record == nullptr || record->sourcePath == nullptr || record->targetPath == nullptr) {
    return rc::fileop::kOperationFailed;
  }
  const std::u16string source(record->sourcePath);
  const std::u16string target(record->targetPath);
  const bool moving = record->moveFile != 0;
  auto* object = static_cast<Reelwick*>(record->object);
  if (object == nullptr) {
    if (moving) return rc::fileop::kMoveWithoutObject;
    // A copy that failed is reported, not passed off as done.
    return CopyFileAtPath(source, target) ? 0 : rc::fileop::kOperationFailed;
  }
  if (object->movie == nullptr) OpenAsMovie(*object, target);
  if (object->movie == nullptr) return rc::fileop::kOperationFailed;

  const bool sameFile = SameFile(SystemPath(source), SystemPath(target));
  bool done = false;
  if (moving) {
    DropMovie(*object);
    done = MoveFileAtPath(source, target);
  } else {
    // The copy's result decides as a move's does: a failed copy must not
    // leave the object on whatever file was at the target before.
    done = CopyFileAtPath(source, target);
  }
  if (done) {
    qt::Movie opened = nullptr;
    if (OpenMovieAtPath(target, &opened) == qt::noErr && opened != nullptr) {
      if (!moving) DropMovie(*object);
      object->movie = opened;
      return 0;
    }
    qt::DisposeMovie(opened);
  }
  if (object->movie != nullptr) DropMovie(*object);
  if (!sameFile) {
    if (done && moving) {
      // The moved file is the only copy there is: it goes back to where it
      // came from rather than being removed.
      MoveFileAtPath(target, source);
    } else {
      DeleteFileAtPath(target);
    }
  }
  OpenAsMovie(*object, source);
  return rc::fileop::kOperationFailed;
}

}  // namespace reelwick
