/*
 * Replaces a file's content through a temporary file written beside it. The constructor opens the
 * temporary, WriteBlock fills it, and Close flushes it and renames it over the target. An open
 * descriptor in fd_ marks a stream still in use; failed_ remembers a broken write, after which the
 * content can only be discarded.
 */
#include "platform/quillon/ByteStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/quillon/FileException.h"
#include "platform/quillon/PathText.h"

namespace quillon::filesupport {

OPlatformByteStream::OPlatformByteStream(const File& file) : target_(file.Path()) {
  temporary_ = target_;
  // For target "/a/b.txt" in process 42 this gives "/a/b.txt.writing-42". Staying in the target's
  // folder keeps the later rename within one file system.
  temporary_ += ".writing-" + std::to_string(::getpid());
  fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) throw file_exception("open for writing", utility::Utf8OfPath(temporary_), std::strerror(errno));
}

OPlatformByteStream::~OPlatformByteStream() {
  if (fd_ < 0) return;
  if (failed_) {
    Discard();
    return;
  }
  try {
    Close();
  } catch (const file_exception&) {
    // Close has already removed the temporary file; the target is unchanged.
  }
}

void OPlatformByteStream::WriteBlock(const void* bytes, std::size_t length) {
  if (fd_ < 0 || failed_) throw file_exception("write", utility::Utf8OfPath(target_), "stream is closed");
  const auto* next = static_cast<const unsigned char*>(bytes);
  while (length > 0) {
    // write may take fewer bytes than asked: if 4096 of 10000 are accepted, the next turn offers
    // the remaining 5904. An interrupted call is simply repeated.
    const ssize_t written = ::write(fd_, next, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      throw file_exception("write", utility::Utf8OfPath(temporary_), std::strerror(errno));
    }
    next += written;
    length -= static_cast<std::size_t>(written);
  }
}

void OPlatformByteStream::Close() {
  if (fd_ < 0) return;
  if (failed_) {
    // Discard resets fd_, so this error is thrown once and the destructor then finds nothing to
    // do.
    Discard();
    throw file_exception("close", utility::Utf8OfPath(target_), "an earlier write failed");
  }
  if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
    // Copied before unlink, which may overwrite errno.
    const std::string reason = std::strerror(errno);
    fd_ = -1;
    ::unlink(temporary_.c_str());
    throw file_exception("flush", utility::Utf8OfPath(temporary_), reason);
  }
  fd_ = -1;
  // The rename comes after the flush so that the target's name never refers to content not yet
  // written out.
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temporary_.c_str());
    throw file_exception("replace", utility::Utf8OfPath(target_), reason);
  }
}

void OPlatformByteStream::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
}

}  // namespace quillon::filesupport
