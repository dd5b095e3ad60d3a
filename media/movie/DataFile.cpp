#include "media/movie/DataFile.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/movie/ExactRead.h"
#include "media/movie/FileFailure.h"

namespace media {

namespace {
// Reading records no file failure: a reader's failures (an external file
// that is missing, say) are often no failure of the operation at all, and
// the code it answers says what happened.
Result FromSystem(int error) {
  return ResultOf(Tessel::FileErrorFromSystem(error == ENOTDIR ? ENOENT : error));
}
}  // namespace

namespace {
// How long a reader waits for a writer of the file to finish its save.
constexpr std::chrono::milliseconds kReaderPatience{5000};
}  // namespace

Result DataFile::Open(const std::string& path, std::shared_ptr<DataFile>& out) { return Open(path, out, nullptr); }

Result DataFile::Open(const std::string& path, std::shared_ptr<DataFile>& out, Tessel::ReadLock& lock) {
  return Open(path, out, &lock);
}

Result DataFile::Open(const std::string& path, std::shared_ptr<DataFile>& out, Tessel::ReadLock* lock) {
  out.reset();
  // Only a regular file is a movie. A pipe with no writer would block the
  // open itself, and a device the first read: both are refused before
  // either, by their type and by opening without waiting.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return FromSystem(errno);
  if (!S_ISREG(info.st_mode)) return err::kNotAFile;
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return FromSystem(errno);
  // A writer may be saving into the file: its size (which the save may
  // grow) is read once the save is done.
  if (lock != nullptr) lock->Acquire(descriptor, kReaderPatience);
  // The name may have been given to something else since the check above.
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (lock != nullptr) lock->Release();
    ::close(descriptor);
    return err::kNotAFile;
  }
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  out.reset(new DataFile(path, descriptor, static_cast<std::uint64_t>(info.st_size)));
  return err::kNone;
}

DataFile::~DataFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

Result DataFile::Read(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
  if (!RangeFits(offset, bytes.size(), size_)) return err::kEndOfFile;
  // Past the size it had, the file shrank under us: err::kEndOfFile.
  return ReadExactlyAt(descriptor_, offset, bytes).Code();
}

}  // namespace media
