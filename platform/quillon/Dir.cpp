/*
 * Represents folders as normalized paths and finds the preference folder. The constructors pass
 * through MakeAbsolute, so the other methods can rely on a path without "." or ".." detours.
 * PrefDir and SetPrefDir work on a setting that lives in the process share, together with the
 * mutex that guards it.
 */
#include "platform/quillon/Dir.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "platform/process/OwnState.h"
#include "platform/process/ProcessShare.h"
#include "platform/quillon/Utf.h"
#include "platform/quillon/PathText.h"

namespace quillon::filesupport {

std::mutex& OwnPrefDirMutex() {
  static std::mutex mutex;
  return mutex;
}

std::filesystem::path& OwnPrefDir() {
  static std::filesystem::path setting;
  return setting;
}

namespace {

// The host's setting, wherever the host keeps it.
std::mutex& SettingMutex() { return *reelwick::platform::Share().prefDirMutex; }
std::filesystem::path& PrefDirSetting() { return *reelwick::platform::Share().prefDir; }

std::filesystem::path MakeAbsolute(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload does not throw on a failed lookup; the path is then only normalized
  // and may stay relative.
  auto absolute = std::filesystem::absolute(path, error);
  if (error) return path.lexically_normal();
  return absolute.lexically_normal();
}

// Tries XDG_CONFIG_HOME, then ".config" under HOME, then the temporary folder, so it yields a path
// even with neither variable set.
std::filesystem::path ConfigurationFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // The base-directory rules ignore a relative XDG_CONFIG_HOME.
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".config";
  std::error_code error;
  auto temp = std::filesystem::temp_directory_path(error);
  return error ? std::filesystem::path("/tmp") : temp;
}

std::filesystem::path FromUtf16(const std::u16string& text) {
  return utility::PathFromUtf8(utility::UTF16to8(text));
}

}  // namespace

// Normalizing "/a/b/.." gives "/a/", which has no file name, so its parent path "/a" is kept. The
// root has no file name either and must stay as it is.
Dir::Dir(const std::filesystem::path& path) : path_(MakeAbsolute(path)) {
  // A trailing separator would make Parent() a no-op on the first call.
  if (path_.has_filename() == false && path_ != path_.root_path()) path_ = path_.parent_path();
}

// If name is itself an absolute path, the / operator drops the parent and uses name alone.
Dir::Dir(const Dir& parent, const std::u16string& name) : Dir(parent.path_ / FromUtf16(name)) {}

Dir Dir::PrefDir() {
  std::filesystem::path setting;
  {
    std::lock_guard<std::mutex> lock(SettingMutex());
    // Copied under the lock so that the Dir is built after it is released.
    setting = PrefDirSetting();
  }
  if (!setting.empty()) return Dir(setting);
  return Dir(ConfigurationFolder() / "reelwick" / "Preferences" / "Reelwick");
}

void Dir::SetPrefDir(const std::u16string& path) {
  std::lock_guard<std::mutex> lock(SettingMutex());
  // An empty path clears the setting, and PrefDir returns to the default folder.
  PrefDirSetting() = FromUtf16(path);
}

Dir Dir::Parent() const {
  // The root is its own parent, so a loop climbing upwards must stop when the path no longer
  // changes.
  if (path_ == path_.root_path()) return *this;
  return Dir(path_.parent_path());
}

bool Dir::Exists() const {
  std::error_code error;
  return std::filesystem::is_directory(path_, error);
}

void Dir::Create() const {
  std::error_code error;
  // Errors are dropped here; a caller that needs the folder can ask Exists() afterwards.
  std::filesystem::create_directories(path_, error);
}

std::u16string Dir::FullPath() const { return utility::UTF8to16(utility::Utf8OfPath(path_)); }

}  // namespace quillon::filesupport
