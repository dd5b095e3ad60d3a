#pragma once
#include <cstddef>
#include <cstdint>

#include "plugin/analysis/TimeFormat.h"

namespace reelwick {

// One argument of a message template: a number, or a pointer to an 8-bit
// text (for '/') or to a localizer key (for '&'). Pointer-sized, so that a
// text pointer survives on a 64-bit build.
using TemplateArgument = std::intptr_t;

inline TemplateArgument TemplateText(const char* text) { return reinterpret_cast<TemplateArgument>(text); }

// Expands a localized message template of length bytes into text. An escape
// character followed by a digit d inserts args[d]:
//   '%'  the time value, as FormatTimeValue with ShowHoursUnits added to flags
//   '}'  the time value, as FormatTimeValue with flags
//   '^'  the signed 32-bit number in decimal
//   '/'  the 8-bit text
//   '&'  the localized text of the key
// The same escape character twice writes it once ("%%" gives "%"). An escape
// not followed by a digit naming one of the argCount arguments is copied as
// it stands. Bytes of multi-byte characters are copied untouched. The text is
// cut to capacity bytes with its NUL (never mid-character); *textLength
// receives its length.
void ExpandTemplate(const char* templateText, std::size_t length, const TemplateArgument* args,
                    std::size_t argCount, char* text, std::size_t capacity, std::size_t* textLength,
                    const RateRecord* rate, std::uint32_t flags);

}  // namespace reelwick
