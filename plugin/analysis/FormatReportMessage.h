#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "plugin/analysis/ExpandTemplate.h"
#include "plugin/analysis/TimeFormat.h"
#include "plugin/hostsdk/HostContext.h"

namespace reelwick {

// A localized template is read into a work buffer of this size (with its
// terminator) and its expansion into a block of this size: a longer
// translation or message is cut at the last whole character that fits, so
// no table entry or movie can make one message grow without bound.
constexpr std::size_t kReportTemplateCapacity = 256;
constexpr std::size_t kReportMessageCapacity = 1024;

// One report message: the localized text of `key` expanded with `args` (the
// time placeholders with `rate` and `flags`) into a new host relocatable
// block of exactly the text's length, which the caller owns. Null when the
// host has no block to give.
host::HostHandle FormatReportMessage(const host::MemoryServices* memory, const char* key, const RateRecord& rate,
                                     std::uint32_t flags, std::initializer_list<TemplateArgument> args);

// The localized text of a key, in 8 bits, for the pieces messages insert.
std::string LocalizedText(const char* key);

}  // namespace reelwick
