#pragma once
#include <cstddef>
#include <cstdint>

#include "plugin/analysis/TimecodeValue.h"

// Conversions between frame counts, packed timecode words and the
// "HH:MM:SS:FF" text the host shows (';' separators for drop-frame). Every
// function does nothing when a pointer it needs is null, and none writes past
// the capacity it is given.
namespace reelwick {

// Splits value->frameCount into a word at the value's rate. A drop-frame
// value is moved to rate code 1 first (stored back into *value), since drop
// numbering only exists at 30 frames per second. Counts outside one day wrap
// into it. Bits 0-1, 8, 16 and 24 of *word keep their old values.
void FramesToTimecodeWord(TimecodeValue* value, TimecodeWord* word);

// Counts the frames a word stands for at rateCode. When the word is a
// drop-frame one at 30 frames per second and names a label that drop-frame
// numbering skips (frames 00 and 01 of second 00 of a minute not divisible by
// ten), the label is moved to frame 02 in *word first.
void TimecodeWordToFrames(TimecodeWord* word, TimecodeValue* value, std::uint8_t rateCode);

// "HH:MM:SS:FF" of the word's digit fields and a NUL: kTimecodeTextSize
// bytes. Returns false and writes nothing when capacity is smaller.
bool TimecodeWordToText(TimecodeWord word, char* text, std::size_t capacity);

// Reads up to four groups (frames, seconds, minutes, hours) from the end of
// the NUL-terminated text at rateCode's limits and packs them into *word
// (bit 25 and the unused bits 0). Trailing spaces are removed from the text in
// place. Reading stops at the NUL or at capacity bytes, whichever comes first.
void TextToTimecodeWord(char* text, std::size_t capacity, TimecodeWord* word, std::uint8_t rateCode);

// "HH:MM:SS:FF" of a value, with ';' for every ':' when it is drop-frame.
// Needs kTimecodeTextSize bytes; returns false and writes nothing otherwise.
bool FormatTimecode(const TimecodeValue* value, char* text, std::size_t capacity);

// Parses a timecode text such as "01;00;00;00" or "00:01:00:00 [25]": a ';'
// before the first space means drop-frame, a bracketed rate after it (24, 25,
// anything else counting as 30) wins over defaultRate (24, 25 or 30; anything
// else counts as 30). The text ends at its NUL or after textCapacity bytes;
// one that does not fit kTimecodeParseBufferSize with its NUL is refused
// (false, *value untouched). Unreadable groups read as 0.
bool ParseTimecode(const char* text, std::int32_t defaultRate, TimecodeValue* value,
                   std::size_t textCapacity = kTimecodeParseBufferSize);

}  // namespace reelwick
