#pragma once
#include <stdexcept>
#include <string>

namespace quillon::filesupport {

// What the folder, file and stream services throw when the file system
// refuses them. The message names the operation and the path (UTF-8).
class file_exception : public std::runtime_error {
 public:
  file_exception(const std::string& operation, const std::string& path, const std::string& reason);

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace quillon::filesupport
