#pragma once
#include <filesystem>
#include <string>

#include "platform/quillon/Dir.h"

namespace quillon::filesupport {

// A file named by its folder and its name. Creating the object touches
// nothing.
class File {
 public:
  File(const Dir& dir, const std::u16string& name);
  explicit File(const std::filesystem::path& path);

  // True for an existing regular file (or a link to one).
  bool Exists() const;
  // Creates an empty file when none exists; an existing file is left as it
  // is. Failure is not an error here: callers ask Exists afterwards.
  void Create() const;
  // Removes the file. A missing file is not an error; a file that stays
  // throws file_exception.
  void Delete() const;

  std::u16string FullPath() const;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace quillon::filesupport
