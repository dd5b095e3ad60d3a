// Arbitrary text through the timecode parser and the message expander, and
// arbitrary numbers through the time display: nothing may be written past
// the buffers they are given.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "plugin/analysis/ExpandTemplate.h"
#include "plugin/analysis/TimeValueText.h"
#include "plugin/analysis/TimecodeText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 16) return 0;
  std::int32_t numbers[4];
  std::memcpy(numbers, data, sizeof numbers);
  const char* text = reinterpret_cast<const char*>(data + 16);
  const std::size_t textSize = size - 16;

  // The parser reads at most the capacity it is told; the copy ends there.
  std::vector<char> bounded(text, text + textSize);
  reelwick::TimecodeValue value{};
  reelwick::ParseTimecode(bounded.data(), numbers[0], &value, bounded.size());

  reelwick::RateRecord rate;
  rate.duration = numbers[1];
  rate.scale = numbers[2];
  rate.unit = numbers[3] & 0xFFFF;
  const std::size_t capacity = static_cast<std::uint8_t>(numbers[3] >> 16) % 64;
  std::unique_ptr<char[]> out(new char[capacity == 0 ? 1 : capacity]);
  reelwick::FormatTimeValue(numbers[0], &rate, static_cast<std::uint32_t>(numbers[1]), out.get(), capacity);

  // Which kind each argument is belongs to the caller's template, so every
  // argument here is a valid text: a number escape reads its address as a
  // number, a text or key escape reads the text.
  const reelwick::TemplateArgument args[] = {reelwick::TemplateText("text"),
                                             reelwick::TemplateText("$$$/Stratavue/Importers/Reelwick/Fuzz=value"),
                                             reelwick::TemplateText("")};
  std::size_t length = 0;
  reelwick::ExpandTemplate(text, textSize, args, 3, out.get(), capacity, &length, &rate,
                           static_cast<std::uint32_t>(numbers[2]));
  return 0;
}
