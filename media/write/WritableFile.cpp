/*
 * Wraps one file descriptor for positioned reads and writes, obtained by opening an existing file,
 * creating a new one, or creating a temporary replacement that Commit renames into place. Each way
 * of opening first closes what was held, lock included. Creating, writing, flushing, cutting and
 * committing begin with BeginWriteStep, and an error from it ends the call before the file is
 * touched. Failed system calls are reported with the path and the action under way, while a call
 * on a closed object returns err::kIO.
 */
#include "media/write/WritableFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/movie/ExactRead.h"
#include "media/movie/FileFailure.h"
#include "media/movie/MovieErrors.h"
#include "media/write/WriteSteps.h"

namespace media {

namespace {
constexpr const char* kOpening = "opening for writing";
constexpr const char* kCreating = "creating";
}  // namespace

WritableFile::~WritableFile() { Close(); }

void WritableFile::Close() {
  // Released while the descriptor it was taken on is still open.
  lock_.Release();
  // The replacement owns its descriptor, so closing it here as well would close the same number
  // twice.
  if (replacement_) {
    replacement_.reset();  // closes and, uncommitted, removes it
  } else if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
  descriptor_ = -1;
}

Result WritableFile::OpenExisting(const std::string& path) {
  Close();
  // Checked before opening, so that a directory is reported as not a file instead of by whatever
  // error opening it for writing gives.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return FailedWithSystemError(errno, path, kOpening);
  if (!S_ISREG(info.st_mode)) return Failed(err::kNotAFile, path, kOpening);
  // Without O_NONBLOCK, the open could wait if a pipe or device took the path's place after the
  // check above. The flag is cleared once the descriptor is known to be a regular file.
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FailedWithSystemError(errno, path, kOpening);
  // Looks at the file actually opened, which may not be the one the path named a moment ago.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Failed(err::kNotAFile, path, kOpening);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  descriptor_ = fd;
  path_ = path;
  return err::kNone;
}

Result WritableFile::CreateNew(const std::string& path) {
  Close();
  if (Result step = BeginWriteStep(); step != err::kNone) return Failed(step, path, kCreating);
  // O_EXCL makes this fail when the path already exists, so an existing file is never opened or
  // emptied here.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return FailedWithSystemError(errno, path, kCreating, true);
  descriptor_ = fd;
  path_ = path;
  return err::kNone;
}

Result WritableFile::CreateReplacement(const std::string& target) {
  Close();
  if (Result step = BeginWriteStep(); step != err::kNone) return Failed(step, target, kCreating);
  // Held in a local until creation succeeds, so a failure leaves the object closed.
  auto replacement = std::make_unique<Tessel::TemporaryFile>();
  if (Result r = ResultOf(replacement->Create(target, 0666)); r != err::kNone) return Failed(r, target, kCreating);
  descriptor_ = replacement->File();
  // The target's name, not the temporary file's, so later failures are reported under the path the
  // caller gave.
  path_ = target;
  replacement_ = std::move(replacement);
  return err::kNone;
}

Result WritableFile::Commit() {
  // There is something to commit only after CreateReplacement.
  if (!replacement_) return err::kParam;
  if (Result step = BeginWriteStep(); step != err::kNone) return Failed(step, path_, "renaming into place");
  return Failed(ResultOf(replacement_->Commit()), path_, "renaming into place");
}

// Needs an open file, and lasts until Close; opening another file through this object therefore
// gives up the lock.
Result WritableFile::Lock(std::chrono::milliseconds patience) {
  if (descriptor_ < 0) return err::kIO;
  return Failed(ResultOf(lock_.Acquire(descriptor_, patience)), path_, "locking");
}

Result WritableFile::Size(std::uint64_t& out) const {
  out = 0;
  struct stat info {};
  if (descriptor_ < 0) return err::kIO;
  if (::fstat(descriptor_, &info) != 0) return FailedWithSystemError(errno, path_, "reading the size");
  out = static_cast<std::uint64_t>(info.st_size);
  return err::kNone;
}

// A failure reads as 0 here; use the other overload where that must be told apart from an empty
// file.
std::uint64_t WritableFile::Size() const {
  std::uint64_t size = 0;
  return Size(size) == err::kNone ? size : 0;
}

Result WritableFile::Read(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
  if (descriptor_ < 0) return err::kIO;
  // The file may change under a writer, so its end is found by reading;
  // only a read of nothing has to ask where the end is.
  if (bytes.empty()) return offset <= Size() ? err::kNone : err::kEndOfFile;
  const ExactRead read = ReadExactlyAt(descriptor_, offset, bytes);
  // A system error is reported with the path; otherwise the read's own code tells whether all the
  // bytes were there.
  return read.systemError != 0 ? FailedWithSystemError(read.systemError, path_, "reading") : read.Code();
}

// Writes every byte or fails, but a failure can leave the first part written, so a caller that
// must restore the file has to save the old bytes beforehand, as the save's journal does.
Result WritableFile::Write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  constexpr const char* kWriting = "writing";
  if (descriptor_ < 0) return err::kIO;
  if (Result step = BeginWriteStep(); step != err::kNone) return Failed(step, path_, kWriting);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // The system may take fewer bytes than offered: if 6 of 10 go in, the next round offers the
    // other 4 at offset + 6.
    ssize_t put = ::pwrite(descriptor_, bytes.data() + done, bytes.size() - done, static_cast<std::int64_t>(offset + done));
    // Interrupted by a signal before anything was written, so the same piece is tried again.
    if (put < 0 && errno == EINTR) continue;
    // A write that puts nothing without an error has run out of room.
    if (put <= 0) return FailedWithSystemError(put < 0 ? errno : ENOSPC, path_, kWriting);
    done += static_cast<std::size_t>(put);
  }
  return err::kNone;
}

// Callers use this to order their writes: a save flushes the new movie box before it gives up the
// old ones, so a crash between the two still leaves one to read.
Result WritableFile::Sync() {
  constexpr const char* kFlushing = "flushing to the disk";
  if (descriptor_ < 0) return err::kIO;
  if (Result step = BeginWriteStep(); step != err::kNone) return Failed(step, path_, kFlushing);
  return ::fsync(descriptor_) == 0 ? err::kNone : FailedWithSystemError(errno, path_, kFlushing);
}

// A size beyond the present end lengthens the file with zero bytes instead of cutting it.
Result WritableFile::Truncate(std::uint64_t size) {
  constexpr const char* kCutting = "setting the length";
  if (descriptor_ < 0) return err::kIO;
  if (Result step = BeginWriteStep(); step != err::kNone) return Failed(step, path_, kCutting);
  return ::ftruncate(descriptor_, static_cast<std::int64_t>(size)) == 0 ? err::kNone
                                                                   : FailedWithSystemError(errno, path_, kCutting);
}

// Compares device and inode, so different spellings of a path and links to one file match. If
// either path cannot be examined the answer is false, even for two equal strings.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat x {}, y {};
  if (::stat(a.c_str(), &x) != 0 || ::stat(b.c_str(), &y) != 0) return false;
  return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace media
