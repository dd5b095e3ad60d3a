#include "plugin/resources/ModuleResources.h"

#include <array>
#include <cstdint>

namespace reelwick {
namespace {

// A 16-bit zero followed by a 32-bit code, little-endian, as the resource
// compiler lays out `{ 0, codeL }`.
constexpr std::array<std::uint8_t, 6> CodeResourceBytes(std::uint32_t code) {
  return {0,
          0,
          static_cast<std::uint8_t>(code & 0xFF),
          static_cast<std::uint8_t>((code >> 8) & 0xFF),
          static_cast<std::uint8_t>((code >> 16) & 0xFF),
          static_cast<std::uint8_t>((code >> 24) & 0xFF)};
}

// One object per code resource, so each has its own storage to point at.
#define REELWICK_CODE_RESOURCE(type, id, code) \
  constexpr auto kCode_##type##_##id = CodeResourceBytes(code);
#define REELWICK_TEXT_RESOURCE(id, text)
#include "plugin/resources/FileTypes.def"
#undef REELWICK_CODE_RESOURCE
#undef REELWICK_TEXT_RESOURCE

// A text resource is its literal without the terminator the compiler adds:
// the zero bytes the list needs are written in the literal itself.
#define REELWICK_CODE_RESOURCE(type, id, code) \
  {u"" #type, id, kResourceLanguage, kCode_##type##_##id.data(), kCode_##type##_##id.size()},
#define REELWICK_TEXT_RESOURCE(id, text) \
  {kTextResourceType, id, kResourceLanguage, text, sizeof(text) - 1},
constexpr Tessel::ResourceEntry kResources[] = {
#include "plugin/resources/FileTypes.def"
};
#undef REELWICK_CODE_RESOURCE
#undef REELWICK_TEXT_RESOURCE

}  // namespace

const Tessel::ResourceEntry* ModuleResources(std::size_t* count) {
  if (count != nullptr) *count = sizeof(kResources) / sizeof(kResources[0]);
  return kResources;
}

}  // namespace reelwick
