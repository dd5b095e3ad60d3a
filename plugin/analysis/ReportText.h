#pragma once
#include <cstdint>

#include "plugin/hostsdk/HostContext.h"

// Growing the analysis report: a NUL-terminated 8-bit text in a host
// relocatable block. Each helper appends a CR LF and then its text, so the
// report reads as one line per message. A resize the host refuses leaves the
// report as it was; null arguments do nothing. Each returns whether the
// report grew.
namespace reelwick {

// Appends CR LF and text without its last character (the line feed the
// localized headings end in; a multi-byte last character is dropped whole).
bool AppendTextLine(host::HostHandle report, const char* text, const host::MemoryServices* memory);

// AppendTextLine with the localized text of key ("$$$/...=default").
bool AppendLocalizedLine(host::HostHandle report, const char* key, const host::MemoryServices* memory);

// Appends CR LF.
bool AppendLineBreak(host::HostHandle report, const host::MemoryServices* memory);

// Appends CR LF and the text held in a block of its own (trailing NULs of the
// block are not part of it), then disposes of the block, also when the
// report could not grow. The report itself is never taken as the block.
bool AppendTextBlock(host::HostHandle report, host::HostHandle block, const host::MemoryServices* memory);

// The length of the text a report block holds: the bytes before its first
// NUL, and never more than the block's size.
std::int32_t ReportTextLength(host::HostHandle report, const host::MemoryServices* memory);

}  // namespace reelwick
