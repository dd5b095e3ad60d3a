/*
 * Wraps one POSIX descriptor for reading a regular file. Open turns the UTF-16 path into UTF-8,
 * checks what was opened and only then stores the descriptor; the other calls take a negative
 * descriptor to mean not open. SetFilePointer and Read share the kernel's file offset, so a read
 * carries on where the previous one stopped.
 */
#include "platform/tessel/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <string>

#include "platform/quillon/Utf.h"

namespace Tessel {

File::~File() { Close(); }

bool File::Open(std::u16string_view path, std::uint32_t access) {
  Close();
  // An embedded NUL would end the C string early and open a different, shorter path.
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return false;
  const std::string native = quillon::utility::UTF16to8(path);
  int flags = O_CLOEXEC;
  if ((access & kWrite) != 0) {
    flags |= ((access & kRead) != 0 ? O_RDWR : O_WRONLY) | O_CREAT;
  } else if ((access & kRead) != 0) {
    // Without waiting: a pipe with no writer would block the open itself.
    flags |= O_RDONLY | O_NONBLOCK;
  } else {
    return false;
  }
  int descriptor;
  do {
    descriptor = ::open(native.c_str(), flags, 0644);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return false;
  // Only regular files: reads of a pipe or a device could wait forever.
  struct stat info {};
  // Asking the descriptor rather than the path tests the very object that was opened. descriptor_
  // is not set yet, so a refusal has to close the local one itself.
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return false;
  }
  if ((flags & O_NONBLOCK) != 0) ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  descriptor_ = descriptor;
  return true;
}

void File::Close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  // The system may give the same number to a later open, so a second Close must not see it.
  descriptor_ = -1;
}

std::uint64_t File::SizeOnDisk() const {
  if (descriptor_ < 0) return 0;
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0 || info.st_size < 0) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

bool File::SetFilePointer(std::uint64_t offset) {
  // off_t is signed: an offset above its maximum could turn negative in the cast.
  if (descriptor_ < 0 || offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return ::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool File::Read(void* buffer, std::uint32_t count, std::uint32_t* actual) {
  // Stays 0 on a failure, even when earlier passes already put bytes into the buffer.
  if (actual != nullptr) *actual = 0;
  if (descriptor_ < 0 || (buffer == nullptr && count != 0)) return false;
  std::uint32_t done = 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  // read may deliver less than asked. With count 100 and 60 bytes left, one pass can bring 60, the
  // next brings 0, and the call succeeds with *actual at 60.
  while (done < count) {
    const ssize_t got = ::read(descriptor_, bytes + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    done += static_cast<std::uint32_t>(got);
  }
  if (actual != nullptr) *actual = done;
  return true;
}

}  // namespace Tessel
