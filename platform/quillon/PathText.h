#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon::utility {

// Paths travel as UTF-8 text. A std::filesystem::path made from a plain
// std::string reads it in the system's narrow encoding, which on Windows is
// the ANSI code page and cannot hold every name; these two say UTF-8 on
// every system.
inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8OfPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace quillon::utility
