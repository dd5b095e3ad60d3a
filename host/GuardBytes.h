#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace reelwick::refhost {

// Guard bytes after host memory the plug-in writes into. The host hands the
// plug-in arrays, text fields and records whose sizes the plug-in learns
// from the records or from an earlier call; a write past them lands on
// whatever the host keeps next, and shows only much later, or never, as a
// damaged heap. Every such block the reference host makes carries these
// bytes after its end, and they are checked after every call: a plug-in
// that wrote past what it was given ends the process with a message naming
// the block, the selector and how far it went.
constexpr std::size_t kGuardBytes = 64;

// The byte a guard holds at `index`: not one value throughout, so a write
// of one repeated byte (a fill, a memset) cannot pass by chance.
constexpr std::uint8_t GuardByte(std::size_t index) { return static_cast<std::uint8_t>(0xA5 ^ (index * 29)); }

inline void FillGuard(std::uint8_t* at) {
  for (std::size_t i = 0; i < kGuardBytes; ++i) at[i] = GuardByte(i);
}

// The index of the last guard byte that changed (how far past the end the
// write went, less one), or -1 when all are as filled.
inline long BrokenGuard(const std::uint8_t* at) {
  for (std::size_t i = kGuardBytes; i-- > 0;) {
    if (at[i] != GuardByte(i)) return static_cast<long>(i);
  }
  return -1;
}

// Prints "reference host: <when>: the plug-in wrote N bytes past the end
// of <what> (S bytes)" on standard error and aborts: a test that sees this
// fails at once, whatever it was checking.
[[noreturn]] void ReportOverrun(const std::string& what, std::size_t size, long lastBroken, const std::string& when);

// A block of host memory with guard bytes after it, zero-filled, listed
// while it lives so the host checks it after every call (CheckGuards). It
// stays where it is for its whole life.
class GuardedBlock {
 public:
  GuardedBlock(std::string what, std::size_t size);
  ~GuardedBlock();
  GuardedBlock(const GuardedBlock&) = delete;
  GuardedBlock& operator=(const GuardedBlock&) = delete;

  std::uint8_t* Data() { return bytes_.data(); }
  const std::uint8_t* Data() const { return bytes_.data(); }
  std::size_t Size() const { return size_; }
  const std::string& What() const { return what_; }
  // Aborts through ReportOverrun when a guard byte changed.
  void Check(const std::string& when) const;

 private:
  std::string what_;
  std::size_t size_;
  std::vector<std::uint8_t> bytes_;
};

// Checks every live guarded block (and the host's memory-service blocks,
// ReferenceHost::CheckBlocks); `when` names the call for the message.
void CheckGuards(const std::string& when);

// A record of type T, or an array of `count` of them, in a guarded block:
// what a host hands over for the plug-in to fill.
template <typename T>
class Guarded {
 public:
  explicit Guarded(std::string what, std::size_t count = 1)
      : block_(std::move(what), sizeof(T) * count), count_(count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    for (std::size_t i = 0; i < count_; ++i) new (block_.Data() + i * sizeof(T)) T{};
  }

  // Never null: an array of no entries is its guard bytes alone, so a
  // write into it is caught too.
  T* Get() { return reinterpret_cast<T*>(block_.Data()); }
  const T* Get() const { return reinterpret_cast<const T*>(block_.Data()); }
  T* operator->() { return Get(); }
  T& operator*() { return *Get(); }
  const T* operator->() const { return Get(); }
  const T& operator*() const { return *Get(); }
  T& operator[](std::size_t i) { return Get()[i]; }
  const T& operator[](std::size_t i) const { return Get()[i]; }
  std::size_t Count() const { return count_; }
  std::size_t Bytes() const { return block_.Size(); }

 private:
  GuardedBlock block_;
  std::size_t count_;
};

// A fixed text field of a host record (a name, a timecode text): the
// plug-in must leave a terminator inside it. Aborts through ReportOverrun
// when the field holds none.
void CheckTextField(const char* field, std::size_t size, const std::string& what, const std::string& when);

}  // namespace reelwick::refhost
