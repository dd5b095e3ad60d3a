/*
 * Writes text pieces for the rule listings, ending lines through LineBreak so that a heading
 * appears line by line.
 */
#include "plugin/rules/RuleListing.h"

namespace reelwick::rulefile {

void LineBreak(quillon::console::OutputStream& out) {
  out << u"\r\n";
  out.Flush();
}

void WriteHeading(quillon::console::OutputStream& out, const char16_t* title) {
  LineBreak(out);
  out << u"------------------------";
  LineBreak(out);
  out << title;
  LineBreak(out);
  out << u"------------------------";
  LineBreak(out);
}

void WriteFourCC(quillon::console::OutputStream& out, std::int32_t code) {
  const auto value = static_cast<std::uint32_t>(code);
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<char16_t>((value >> shift) & 0xFF);
    // ReadFourCC pads a three-byte code with 0, so 0x64766300 is written as "dvc".
    if (byte == 0) break;
    out << byte;
  }
}

}  // namespace reelwick::rulefile
