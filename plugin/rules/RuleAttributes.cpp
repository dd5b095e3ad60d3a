/*
 * Turns the attribute strings of a rule-file element into numbers and flags. ReadRowFields looks
 * up each attribute through Find, passes the codes to ReadFourCC and the versions to
 * ReadHexNumber, and turns an empty optional from either into a false result. ReadBeforeRoot is
 * the gate ahead of the rows: it keeps no state itself and works on two flags that the caller must
 * hold from one element to the next.
 */
#include "plugin/rules/RuleAttributes.h"

#include <limits>

#include "platform/quillon/Utf.h"

namespace reelwick::rulefile {

const std::u16string* Find(const Attributes& attributes, const char16_t* name) {
  const auto it = attributes.find(name);
  // The pointer refers into the map, so it is good only as long as that entry exists.
  return it == attributes.end() ? nullptr : &it->second;
}

bool ReadBeforeRoot(const std::u16string& name, const Attributes& attributes, const char16_t* rootElement,
                    const char16_t* version, bool& rootAccepted, bool& versionMismatch) {
  // False hands the element to the caller as a possible row. The flag is not cleared here, so a
  // later root element is no longer compared either.
  if (rootAccepted) return false;
  if (name != rootElement) return true;
  const std::u16string* found = Find(attributes, u"version");
  // A root without a version is taken but changes neither flag.
  if (found == nullptr) return true;
  if (*found == version)
    rootAccepted = true;
  else
    versionMismatch = true;
  return true;
}

std::optional<std::int32_t> ReadFourCC(const std::u16string& value) {
  const std::string bytes = quillon::utility::UTF16to8(value);
  // The length is counted in UTF-8 bytes, so two characters are enough when one of them takes two
  // bytes.
  if (bytes.size() < 3) return std::nullopt;
  std::uint32_t code = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Without the unsigned cast a byte of 0x80 or more could be sign-extended and overwrite the
    // bytes already shifted in.
    const std::uint32_t byte = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
    // For example "dvc" becomes 0x64766300.
    code = (code << 8) | byte;
  }
  return static_cast<std::int32_t>(code);
}

namespace {

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> ReadHexNumber(const std::u16string& value) {
  std::size_t i = 0;
  while (i < value.size() && IsSpace(value[i])) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) {
    negative = value[i] == u'-';
    ++i;
  }
  // "0x" is a prefix only when a digit follows; otherwise the 0 is the number.
  if (i + 2 < value.size() && value[i] == u'0' && (value[i + 1] == u'x' || value[i + 1] == u'X') &&
      HexDigit(value[i + 2]) >= 0) {
    i += 2;
  }
  std::int64_t magnitude = 0;
  std::size_t digits = 0;
  // One more than the largest positive result, so that "-80000000" gets through the loop and gives
  // the minimum; "80000000" gets through as well and is refused by the range check at the end.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < value.size(); ++i) {
    const int digit = HexDigit(value[i]);
    if (digit < 0) break;
    magnitude = magnitude * 16 + digit;
    ++digits;
    if (magnitude > kLimit) return std::nullopt;  // stops the growth early, too
  }
  if (digits == 0) return std::nullopt;
  const std::int64_t result = negative ? -magnitude : magnitude;
  if (result > std::numeric_limits<std::int32_t>::max() ||
      result < std::numeric_limits<std::int32_t>::min())
    return std::nullopt;
  return static_cast<std::int32_t>(result);
}

bool ReadRowFields(const Attributes& attributes, bool acceptPowerPC, CodecRule& row) {
  bool valid = true;
  // Clearing the row first leaves 0 in a field that cannot be read, not a value from an earlier
  // row.
  row = CodecRule{0, 0, 0, 0, 0, 0, 0};

  const auto* codec = Find(attributes, u"codec");
  if (const auto code = codec != nullptr ? ReadFourCC(*codec) : std::nullopt)
    row.codec = *code;
  else
    valid = false;

  const auto* vendor = Find(attributes, u"vendor");
  if (const auto code = vendor != nullptr ? ReadFourCC(*vendor) : std::nullopt)
    row.vendor = *code;
  else
    valid = false;

  const auto* platform = Find(attributes, u"platform");
  if (platform != nullptr && *platform == u"mactel")
    row.platform = kPlatformMacIntel;
  else if (platform != nullptr && *platform == u"windows")
    row.platform = kPlatformWindows;
  else if (acceptPowerPC && platform != nullptr && *platform == u"ppc")
    row.platform = kPlatformPowerPC;
  else
    valid = false;

  const auto* direction = Find(attributes, u"direction");
  if (direction != nullptr && *direction == u"decode")
    row.direction = kDirectionDecode;
  else if (direction != nullptr && *direction == u"encode")
    row.direction = kDirectionEncode;
  else
    valid = false;

  const auto* low = Find(attributes, u"versionlow");
  if (const auto number = low != nullptr ? ReadHexNumber(*low) : std::nullopt)
    row.versionLow = *number;
  else
    valid = false;

  const auto* high = Find(attributes, u"versionhigh");
  // The asterisk has to be tested first, since ReadHexNumber finds no digit in it and would refuse
  // it.
  if (high != nullptr && *high == u"*")
    row.versionHigh = kAllVersions;
  else if (const auto number = high != nullptr ? ReadHexNumber(*high) : std::nullopt)
    row.versionHigh = *number;
  else
    valid = false;

  return valid;
}

}  // namespace reelwick::rulefile
