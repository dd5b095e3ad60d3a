/*
 * Ties a file name to a path when the object is built, then hands that stored path to the file
 * system for each query, creation or removal.
 */
#include "platform/quillon/File.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/quillon/FileException.h"
#include "platform/quillon/Utf.h"
#include "platform/quillon/PathText.h"

namespace quillon::filesupport {

File::File(const Dir& dir, const std::u16string& name)
    : path_(dir.Path() / utility::PathFromUtf8(utility::UTF16to8(name))) {}

File::File(const std::filesystem::path& path) : path_(path) {
  std::error_code error;
  auto absolute = std::filesystem::absolute(path_, error);
  // Normalising works on the text alone: /a/b/../c becomes /a/c without looking at the disk, even
  // where b is a link. If absolute fails, the path stays as it was given.
  if (!error) path_ = absolute.lexically_normal();
}

bool File::Exists() const {
  std::error_code error;
  return std::filesystem::is_regular_file(path_, error);
}

void File::Create() const {
  // O_EXCL keeps a file that appeared meanwhile untouched.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

void File::Delete() const {
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
    throw file_exception("delete", utility::Utf8OfPath(path_), std::strerror(errno));
  }
}

std::u16string File::FullPath() const { return utility::UTF8to16(utility::Utf8OfPath(path_)); }

}  // namespace quillon::filesupport
