#include "media/movie/DataFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace media {

Result DataFile::Open(const std::string& path, std::shared_ptr<DataFile>& out) {
  out.reset();
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return (errno == ENOENT || errno == ENOTDIR) ? err::kFileNotFound : err::kIO;
  }
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return err::kIO;
  }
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
      return err::kIO;
    }
    if (got == 0) return err::kEndOfFile;  // the file shrank under us
    done += static_cast<std::size_t>(got);
  }
  return err::kNone;
}

}  // namespace media
