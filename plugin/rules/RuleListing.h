#pragma once
#include <cstdint>

#include "platform/quillon/ConsoleOutput.h"

// Pieces of the console listings of the rule sets.
namespace reelwick::rulefile {

// Carriage return and line feed, then a flush.
void LineBreak(quillon::console::OutputStream& out);
// A line break, 24 hyphens, a line break, the title, a line break, 24
// hyphens, a line break.
void WriteHeading(quillon::console::OutputStream& out, const char16_t* title);
// The code's four bytes, most significant first, as characters; a zero byte
// ends the text early.
void WriteFourCC(quillon::console::OutputStream& out, std::int32_t code);

}  // namespace reelwick::rulefile
