#pragma once
#include <cstdint>
#include <string>

// The few CoreFoundation strings the open path makes.
namespace reelwick::qt {

struct CFObject {
  virtual ~CFObject() = default;
};
struct CFString : CFObject {
  std::u16string characters;
};
using CFStringRef = const CFString*;
using CFAllocatorRef = void*;

// A string of `count` UTF-16 units; null on failure (a negative count, or
// characters missing for a positive one).
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef allocator, const char16_t* chars, std::int32_t count);
// Releases what a Create call made; null is a no-op.
void CFRelease(const void* object);

}  // namespace reelwick::qt
