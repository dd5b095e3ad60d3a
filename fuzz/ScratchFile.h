#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// The engine reads movies from files, so each fuzz input is written to a
// file of its own process first. Empty when it cannot be written.
inline std::string WriteScratchFile(const char* kind, const std::uint8_t* data, std::size_t size) {
  const std::string path = std::string("/tmp/reelwick-") + kind + "-fuzz-" + std::to_string(::getpid()) + ".mov";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return {};
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  return path;
}
