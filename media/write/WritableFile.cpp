#include "media/write/WritableFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/movie/MovieErrors.h"
#include "media/write/WriteSteps.h"

namespace media {

WritableFile::~WritableFile() { Close(); }

void WritableFile::Close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

Result WritableFile::OpenExisting(const std::string& path) {
  Close();
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? err::kFileNotFound : err::kIO;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return err::kIO;
  }
  descriptor_ = fd;
  path_ = path;
  return err::kNone;
}

Result WritableFile::CreateNew(const std::string& path) {
  Close();
  if (Result step = BeginWriteStep(); step != err::kNone) return step;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno == ENOENT ? err::kFileNotFound : err::kIO;
  descriptor_ = fd;
  path_ = path;
  return err::kNone;
}

Result WritableFile::Size(std::uint64_t& out) const {
  out = 0;
  struct stat info {};
  if (descriptor_ < 0 || ::fstat(descriptor_, &info) != 0) return err::kIO;
  out = static_cast<std::uint64_t>(info.st_size);
  return err::kNone;
}

Result WritableFile::Read(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
  if (descriptor_ < 0) return err::kIO;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::pread(descriptor_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return err::kIO;
    if (got == 0) return err::kEndOfFile;
    done += static_cast<std::size_t>(got);
  }
  return err::kNone;
}

Result WritableFile::Write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (descriptor_ < 0) return err::kIO;
  if (Result step = BeginWriteStep(); step != err::kNone) return step;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::pwrite(descriptor_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return err::kIO;
    done += static_cast<std::size_t>(put);
  }
  return err::kNone;
}

Result WritableFile::Sync() {
  if (descriptor_ < 0) return err::kIO;
  if (Result step = BeginWriteStep(); step != err::kNone) return step;
  return ::fsync(descriptor_) == 0 ? err::kNone : err::kIO;
}

Result WritableFile::Truncate(std::uint64_t size) {
  if (descriptor_ < 0) return err::kIO;
  if (Result step = BeginWriteStep(); step != err::kNone) return step;
  return ::ftruncate(descriptor_, static_cast<off_t>(size)) == 0 ? err::kNone : err::kIO;
}

std::string DirectoryPart(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Result SyncDirectory(const std::string& directory) {
  if (Result step = BeginWriteStep(); step != err::kNone) return step;
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return err::kIO;
  int synced = ::fsync(fd);
  ::close(fd);
  return synced == 0 ? err::kNone : err::kIO;
}

Result RenameFile(const std::string& from, const std::string& to) {
  if (Result step = BeginWriteStep(); step != err::kNone) return step;
  return std::rename(from.c_str(), to.c_str()) == 0 ? err::kNone : err::kIO;
}

Result RemoveFile(const std::string& path) {
  if (Result step = BeginWriteStep(); step != err::kNone) return step;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? err::kNone : err::kIO;
}

}  // namespace media
