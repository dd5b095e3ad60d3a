#include "media/movie/DataFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

Result DataFile::Open(const std::string& path, std::shared_ptr<DataFile>& out) {
  out.reset();
  // Only a regular file is a movie. A pipe with no writer would block the
  // open itself, and a device the first read: both are refused before
  // either, by their type and by opening without waiting.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return FromSystem(errno);
  if (!S_ISREG(info.st_mode)) return err::kNotAFile;
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return FromSystem(errno);
  // The name may have been given to something else since the check above.
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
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
  if (offset > size_ || bytes.size() > size_ - offset) return err::kEndOfFile;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::pread(descriptor_, bytes.data() + done, bytes.size() - done,
                          static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return FromSystem(errno);
    }
    if (got == 0) return err::kEndOfFile;  // the file shrank under us
    done += static_cast<std::size_t>(got);
  }
  return err::kNone;
}

}  // namespace media
