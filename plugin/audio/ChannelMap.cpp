#include <array>
#include <cstring>

#include "plugin/audio/AudioImport.h"
#include "plugin/entry/Reelwick.h"

namespace reelwick {
namespace {

constexpr std::uint32_t kLayoutTagUseChannelDescriptions = 0;
constexpr std::uint32_t kLayoutTagUseChannelBitmap = 0x10000;
constexpr std::uint32_t kLayoutTagMPEG51A = 0x790006;  // L R C LFE Ls Rs
constexpr std::uint32_t kLayoutTagMPEG51B = 0x7A0006;  // L R Ls Rs C LFE
constexpr std::uint32_t kLayoutTagMPEG51C = 0x7B0006;  // L C R Ls Rs LFE
constexpr std::uint32_t kLayoutTagMPEG51D = 0x7C0006;  // C L R Ls Rs LFE
constexpr std::uint32_t kBitmap51 = 0x3F;
constexpr std::size_t kLayoutHeaderSize = 12;
constexpr std::size_t kDescriptionSize = 20;  // label, flags, three coordinates

// Host output order: L R Ls Rs C LFE. Each row gives, per output, the
// extracted channel that feeds it.
constexpr std::array<std::int32_t, 6> kMapA = {0, 1, 4, 5, 2, 3};
constexpr std::array<std::int32_t, 6> kMapB = {0, 1, 2, 3, 4, 5};
constexpr std::array<std::int32_t, 6> kMapC = {0, 2, 3, 4, 1, 5};
constexpr std::array<std::int32_t, 6> kMapD = {1, 2, 3, 4, 0, 5};

std::uint32_t Word(const std::uint8_t* bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes + at, sizeof value);
  return value;
}

void Assign(Reelwick& object, const std::array<std::int32_t, 6>& map) {
  object.audioChannelMap.assign(map.begin(), map.end());
}

}  // namespace

void BuildChannelMap(Reelwick& object) {
  const auto* layout = static_cast<const std::uint8_t*>(object.audioChannelLayout);
  const std::size_t size = object.audioChannelLayoutSize;
  if (layout == nullptr || size < kLayoutHeaderSize) return;
  const std::uint32_t tag = Word(layout, 0);
  switch (tag) {
    case kLayoutTagMPEG51A: Assign(object, kMapA); return;
    case kLayoutTagMPEG51B: Assign(object, kMapB); return;
    case kLayoutTagMPEG51C: Assign(object, kMapC); return;
    case kLayoutTagMPEG51D: Assign(object, kMapD); return;
    case kLayoutTagUseChannelBitmap:
      if (Word(layout, 4) == kBitmap51) Assign(object, kMapA);
      return;
    case kLayoutTagUseChannelDescriptions: {
      // Only the descriptions that lie inside the layout's bytes count.
      std::size_t count = Word(layout, 8);
      count = std::min(count, (size - kLayoutHeaderSize) / kDescriptionSize);
      object.audioChannelMap.assign(count, -1);
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t label = Word(layout, kLayoutHeaderSize + i * kDescriptionSize);
        int output = -1;
        switch (label) {
          case 1: output = 0; break;  // left
          case 2: output = 1; break;  // right
          case 3: output = 4; break;  // centre
          case 4: output = 5; break;  // low-frequency effects
          case 5: output = 2; break;  // left surround
          case 6: output = 3; break;  // right surround
          default: break;
        }
        if (output >= 0 && static_cast<std::size_t>(output) < object.audioChannelMap.size())
          object.audioChannelMap[static_cast<std::size_t>(output)] = static_cast<std::int32_t>(i);
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace reelwick
