/*
 * Keeps a tally inside one host block, updating a known value in place and growing the block by
 * one entry for a new one. The number of pairs is not stored; it follows from the block's size.
 */
#include "plugin/analysis/CountValue.h"

#include <cstring>
#include <limits>

#include "plugin/analysis/HandleLock.h"

namespace reelwick {

bool CountValue(host::HostHandle table, std::int32_t value, const host::MemoryServices* memory) {
  if (!table || !memory || !memory->getHandleSize || !memory->setHandleSize) return false;
  const std::int32_t size = memory->getHandleSize(table);
  const std::int32_t pairs = size > 0 ? size / static_cast<std::int32_t>(sizeof(CountedValue)) : 0;
  {
    // The lock lasts for this scope, so it ends before the block is resized below, which may move
    // it.
    HandleLock lock(memory, table);
    char* data = lock.Data();
    if (pairs > 0 && !data) return false;
    for (std::int32_t i = 0; i < pairs; ++i) {
      CountedValue entry;
      std::memcpy(&entry, data + i * sizeof entry, sizeof entry);
      if (entry.value != value) continue;
      if (entry.count < std::numeric_limits<std::int32_t>::max()) ++entry.count;
      std::memcpy(data + i * sizeof entry, &entry, sizeof entry);
      return true;
    }
  }
  // Bounds the byte size: at most 268435453 pairs pass, and one more makes 2147483632 bytes, still
  // a signed 32-bit number.
  if (pairs >= std::numeric_limits<std::int32_t>::max() / static_cast<std::int32_t>(sizeof(CountedValue)) - 1) {
    return false;
  }
  const std::int32_t grown = (pairs + 1) * static_cast<std::int32_t>(sizeof(CountedValue));
  if (memory->setHandleSize(table, grown) != 0) return false;
  HandleLock lock(memory, table);
  if (!lock.Data()) return false;
  const CountedValue entry{value, 1};
  std::memcpy(lock.Data() + pairs * sizeof entry, &entry, sizeof entry);
  return true;
}

}  // namespace reelwick
