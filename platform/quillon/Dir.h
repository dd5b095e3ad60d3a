#pragma once
#include <filesystem>
#include <string>

namespace quillon::filesupport {

// A folder on disk, named by its absolute path. Creating the object touches
// nothing; only Create does.
class Dir {
 public:
  explicit Dir(const std::filesystem::path& path);
  // The sub-folder `name` of `parent`.
  Dir(const Dir& parent, const std::u16string& name);

  // The host's preference folder: the folder the host was told to use
  // (SetPrefDir), else <configuration folder>/reelwick/Preferences/Reelwick,
  // where the configuration folder is $XDG_CONFIG_HOME, else ~/.config.
  // Folders shared by the maker's applications sit two levels above it.
  static Dir PrefDir();
  // The host's setting for PrefDir; an empty path returns to the default.
  static void SetPrefDir(const std::u16string& path);

  // One level up; the root stays the root.
  Dir Parent() const;
  bool Exists() const;
  // Creates the folder and any missing folders above it. Failure is not an
  // error here: callers ask Exists afterwards.
  void Create() const;

  std::u16string FullPath() const;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace quillon::filesupport
