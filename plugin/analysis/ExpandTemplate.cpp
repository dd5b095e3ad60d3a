/*
 * Expands a template in a single pass from left to right, sending literals and inserted values
 * through one BoundedText that enforces the capacity. Inserted text is not scanned again, so a "%"
 * inside a compressor name stays as it is.
 */
#include "plugin/analysis/ExpandTemplate.h"

#include <cinttypes>
#include <cstring>
#include <string>

#include "plugin/analysis/BoundedText.h"
#include "plugin/analysis/TimeValueText.h"
#include "platform/quillon/Localizer.h"
#include "platform/tessel/StringUtils.h"

namespace reelwick {
namespace {

bool IsEscape(char c) { return c == '%' || c == '}' || c == '^' || c == '/' || c == '&'; }

// The platform's 8-bit text is UTF-8: every byte of a multi-byte character
// has its top bit set, so none of them can be taken for an escape.
bool IsMultiByte(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }

}  // namespace

void ExpandTemplate(const char* templateText, std::size_t length, const TemplateArgument* args,
                    std::size_t argCount, char* text, std::size_t capacity, std::size_t* textLength,
                    const RateRecord* rate, std::uint32_t flags) {
  BoundedText out(text, capacity);
  if (textLength) *textLength = 0;
  if (!out.Valid()) return;
  // A null template expands to an empty text, and null arguments leave the placeholders standing
  // as literals.
  if (!templateText) length = 0;
  if (!args) argCount = 0;

  for (std::size_t i = 0; i < length; ++i) {
    const char c = templateText[i];
    // An escape in the last byte has no partner to look at, so it is copied before the next byte
    // is read.
    if (IsMultiByte(c) || !IsEscape(c) || i + 1 >= length) {
      out.Append(c);
      continue;
    }
    const char next = templateText[i + 1];
    if (next == c) {
      out.Append(c);
      ++i;
      continue;
    }
    const int index = next - '0';
    // With two arguments, "^5" fails here: "^" is copied and the loop then copies "5" as an
    // ordinary character.
    if (index < 0 || index > 9 || static_cast<std::size_t>(index) >= argCount) {
      out.Append(c);
      continue;
    }
    ++i;
    const TemplateArgument argument = args[index];
    switch (c) {
      case '%':
      case '}': {
        char time[kTimeValueTextSize];
        FormatTimeValue(static_cast<std::int32_t>(argument), rate, c == '%' ? (flags | ShowHoursUnits) : flags, time,
                        sizeof time);
        out.Append(std::string_view(time));
        break;
      }
      case '^':
        out.AppendFormat("%" PRId32, static_cast<std::int32_t>(argument));
        break;
      case '/': {
        const char* inserted = reinterpret_cast<const char*>(argument);
        // A null text pointer inserts nothing, while its placeholder is still consumed.
        if (inserted) out.Append(std::string_view(inserted));
        break;
      }
      case '&': {
        const char* key = reinterpret_cast<const char*>(argument);
        if (key) out.Append(Tessel::MakeStdString(quillon::config::Localizer::Get().GetText(key)));
        break;
      }
      default:
        break;
    }
  }
  // Must precede reading the length, which it may shorten.
  out.DropIncompleteCharacter();
  if (textLength) *textLength = out.Length();
}

}  // namespace reelwick
