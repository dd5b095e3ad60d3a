/*
 * Makes and frees counted UTF-16 strings on the C++ heap, returning null rather than letting an
 * allocation failure escape.
 */
#include "plugin/quicktime/CoreFoundation.h"

#include <new>

namespace reelwick::qt {

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const char16_t* chars, std::int32_t count) {
  if (count < 0 || (count > 0 && !chars)) return nullptr;
  auto* text = new (std::nothrow) CFString;
  if (!text) return nullptr;
  try {
    text->characters.assign(chars ? chars : u"", static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    delete text;
    return nullptr;
  }
  return text;
}

// Works for a derived object because CFObject's destructor is virtual.
void CFRelease(const void* object) { delete static_cast<const CFObject*>(object); }

}  // namespace reelwick::qt
