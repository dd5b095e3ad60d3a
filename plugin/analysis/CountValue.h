#pragma once
#include <cstdint>

#include "plugin/hostsdk/HostContext.h"

namespace reelwick {

// One entry of a CountValue table: a value and how often it was met.
struct CountedValue {
  std::int32_t value;
  std::int32_t count;
};
static_assert(sizeof(CountedValue) == 8);

// Counts value in a table of {value, count} pairs kept in a host relocatable
// block, in the order the values were first met: an existing pair's count
// goes up by one (saturating), a new value is appended with count 1. Returns
// false, with the table unchanged, when the block cannot grow.
bool CountValue(host::HostHandle table, std::int32_t value, const host::MemoryServices* memory);

}  // namespace reelwick
