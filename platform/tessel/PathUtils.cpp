/*
 * Works on UTF-16 path text, with one function that asks the disk. ToNormalizedPath has two
 * bodies: the Windows one leaves resolving to the system, the other splits the path into
 * components and joins them again. Both put kLongPathPrefix in front of a path that is not empty,
 * and StripUNC takes it off.
 */
#include "platform/tessel/PathUtils.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <climits>
#include <vector>

#include "platform/quillon/Utf.h"

namespace Tessel::PathUtils {
namespace {

#ifndef _WIN32
bool IsSeparator(char16_t c) { return c == u'/'; }

std::u16string CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  // getcwd can fail, for example when the current folder was deleted; the root still gives an
  // absolute path.
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return u"/";
  return quillon::utility::UTF8to16(buffer.data());
}
#endif

}  // namespace

#ifdef _WIN32
// Windows names a file by drive or share, either separator, and a current
// folder per drive: the system's own GetFullPathName resolves all of it,
// and the result is given the long-path prefix.
std::u16string ToNormalizedPath(std::u16string_view path) {
  if (path.empty()) return {};
  if (path.substr(0, kLongPathPrefix.size()) == kLongPathPrefix) path.remove_prefix(kLongPathPrefix.size());
  if (path.empty()) return std::u16string(kLongPathPrefix);
  const std::wstring wide(path.begin(), path.end());
  // Without a buffer the call answers the size including the closing NUL. The second call answers
  // the length without it, so a length below needed means success.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  // When the system cannot resolve the path, it comes back as given, behind the prefix.
  if (needed == 0) return std::u16string(kLongPathPrefix) + std::u16string(path);
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  full.resize(length < needed ? length : 0);
  std::u16string result(kLongPathPrefix);
  // A share keeps its own form of the prefix.
  if (full.size() > 2 && full[0] == L'\\' && full[1] == L'\\') {
    // \\server\share loses one of its two leading backslashes and becomes \\?\UNC\server\share.
    result += u"UNC";
    full.erase(0, 1);
  }
  result.append(full.begin(), full.end());
  return result;
}
#else
std::u16string ToNormalizedPath(std::u16string_view path) {
  if (path.empty()) return {};
  // A path already in long form is normalised without its prefix.
  if (path.substr(0, kLongPathPrefix.size()) == kLongPathPrefix) path.remove_prefix(kLongPathPrefix.size());
  std::u16string full;
  // A path that was the prefix alone is empty by now and yields the current directory.
  if (path.empty() || !IsSeparator(path.front())) {
    full = CurrentDirectory();
    full += u'/';
  }
  full += path;

  // The parts are views into full, which must not change until the result is built.
  std::vector<std::u16string_view> parts;
  std::u16string_view rest(full);
  while (!rest.empty()) {
    std::size_t next = 0;
    while (next < rest.size() && !IsSeparator(rest[next])) ++next;
    const std::u16string_view part = rest.substr(0, next);
    rest.remove_prefix(next < rest.size() ? next + 1 : next);
    // Doubled or closing slashes leave empty parts, dropped here with the "." ones.
    if (part.empty() || part == u".") continue;
    // In /a/./b/../c, b is pushed and then popped by "..", leaving a and c, so the result is the
    // prefix followed by /a/c.
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::u16string result(kLongPathPrefix);
  if (parts.empty()) return result + u"/";
  for (const std::u16string_view part : parts) {
    result += u'/';
    result += part;
  }
  return result;
}
#endif

std::u16string GetExtensionPart(std::u16string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Both separators count on every platform: in dir.d\file the dot belongs to the folder, and
    // the extension is empty.
    if (path[i] == u'/' || path[i] == u'\\') start = i + 1;
  }
  const std::u16string_view name = path.substr(start);
  // The last dot decides: archive.tar.gz gives gz, and a name that ends in its dot gives an empty
  // text.
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  return std::u16string(name.substr(dot + 1));
}

bool ExistsOnDisk(std::u16string_view path) {
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return false;
  struct stat info {};
  // stat follows symbolic links, so a link whose target is gone counts as absent.
  return ::stat(quillon::utility::UTF16to8(path).c_str(), &info) == 0;
}

namespace Win {

std::u16string StripUNC(std::u16string_view path) {
  constexpr std::u16string_view kUncPrefix = u"\\\\?\\UNC\\";
  // Tested first, because the UNC form also begins with the plain prefix.
  if (path.substr(0, kUncPrefix.size()) == kUncPrefix) return u"\\\\" + std::u16string(path.substr(kUncPrefix.size()));
  if (path.substr(0, kLongPathPrefix.size()) == kLongPathPrefix) return std::u16string(path.substr(kLongPathPrefix.size()));
  return std::u16string(path);
}

}  // namespace Win
}  // namespace Tessel::PathUtils
