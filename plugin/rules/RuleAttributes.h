#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "plugin/rules/CodecRule.h"

// How the attributes of a rule file's QTCodec rows are read. Words are
// compared exactly and case-sensitively.
namespace reelwick::rulefile {

using Attributes = std::map<std::u16string, std::u16string>;

// The value's first four UTF-8 bytes, first byte most significant; a
// three-byte value gets 0 as its low byte. Shorter values are refused.
std::optional<std::int32_t> ReadFourCC(const std::u16string& value);

// A signed 32-bit hexadecimal number: leading white space skipped, an
// optional sign and "0x" prefix accepted, reading stops at the first
// character that is not a hexadecimal digit. Refused when no digit is read or
// the value does not fit.
std::optional<std::int32_t> ReadHexNumber(const std::u16string& value);

// Reads codec, vendor, platform, direction, versionlow and versionhigh into
// row, in that order; each missing or unreadable one clears the result but
// reading goes on. "ppc" is a platform only when acceptPowerPC is set.
bool ReadRowFields(const Attributes& attributes, bool acceptPowerPC, CodecRule& row);

// The attribute's value, or null.
const std::u16string* Find(const Attributes& attributes, const char16_t* name);

// The elements before a rule file's root is accepted: nothing counts before
// the root, and rows of a file with another version are never applied. True
// when the element was taken here; rows follow only once rootAccepted is set.
bool ReadBeforeRoot(const std::u16string& name, const Attributes& attributes, const char16_t* rootElement,
                    const char16_t* version, bool& rootAccepted, bool& versionMismatch);

}  // namespace reelwick::rulefile
