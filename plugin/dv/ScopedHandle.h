#pragma once
#include "plugin/quicktime/Handles.h"

namespace reelwick::dv {

// Owns one movie-toolbox handle and disposes of it on every path out.
class ScopedHandle {
 public:
  explicit ScopedHandle(qt::Handle handle) : handle_(handle) {}
  ~ScopedHandle() { qt::DisposeHandle(handle_); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  qt::Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // The bytes, or null for an empty block.
  const std::uint8_t* bytes() const {
    return handle_ != nullptr ? reinterpret_cast<const std::uint8_t*>(*handle_) : nullptr;
  }

 private:
  qt::Handle handle_;
};

}  // namespace reelwick::dv
