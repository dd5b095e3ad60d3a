#pragma once
#include <cstddef>
#include <utility>

namespace reelwick::qt {

// Sole owner of one toolbox object (a movie, a graphics world, an audio
// extraction, a pointer block): disposes of it when replaced, reset or
// destroyed, so no path out of the code that holds it can forget it. It
// reads as the plain handle the toolbox calls take. There is no assignment
// from a handle on purpose: taking ownership (`reset`) and giving it up
// (`release`) are spelt out where they happen.
template <typename T, typename Disposer>
class Owner {
 public:
  Owner() = default;
  ~Owner() { reset(); }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  operator T() const { return value_; }
  T operator->() const { return value_; }
  T get() const { return value_; }

  // Disposes of what was held, then holds `value`.
  void reset(T value = nullptr) {
    T previous = std::exchange(value_, value);
    if (previous != nullptr && previous != value) Disposer{}(previous);
  }

  // Gives the object up to the caller, who then disposes of it.
  T release() { return std::exchange(value_, nullptr); }

  // Where a toolbox call that makes an object stores it; whatever was held
  // is disposed of first.
  T* Receive() {
    reset();
    return &value_;
  }

 private:
  T value_ = nullptr;
};

}  // namespace reelwick::qt
