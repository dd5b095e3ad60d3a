#pragma once
#include <cstddef>
#include <filesystem>

#include "platform/quillon/File.h"

namespace quillon::filesupport {

// Writes a file's whole content. The bytes go to a temporary file beside the
// target, which replaces the target only when everything was written and
// flushed: a failed or interrupted write leaves the target as it was.
class OPlatformByteStream {
 public:
  // Throws file_exception when the temporary file cannot be made.
  explicit OPlatformByteStream(const File& file);
  // Closes as Close does; a failure then is swallowed and the target kept.
  ~OPlatformByteStream();

  OPlatformByteStream(const OPlatformByteStream&) = delete;
  OPlatformByteStream& operator=(const OPlatformByteStream&) = delete;

  // Throws file_exception when the bytes cannot be written.
  void WriteBlock(const void* bytes, std::size_t length);
  // Flushes and puts the content in place; throws file_exception on failure.
  // Later calls do nothing.
  void Close();

 private:
  void Discard() noexcept;

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace quillon::filesupport
