#pragma once
#include <cstdint>

#include "plugin/hostsdk/Layout.h"

namespace reelwick::host {

#pragma pack(push, 1)

// param2 of the user-data selectors, and the record the plug-in hands its own
// user-data reader and writer. Reading: itemSize is the buffer's capacity on
// entry and the item's size on return; a null buffer or a zero capacity asks
// for the size only. Writing: itemSize bytes of itemBuffer are stored.
struct UserDataRecord {
  void* object;             // +0: the importer object
  std::uint32_t word1;
  std::uint32_t itemType;   // +8: a four-character code, first character in the high byte
  std::int32_t itemSize;    // +12
  void* itemBuffer;         // +16
};
REELWICK_PIN_OFFSET(UserDataRecord, itemType, 8);
REELWICK_PIN_OFFSET(UserDataRecord, itemSize, 12);
REELWICK_PIN_OFFSET(UserDataRecord, itemBuffer, 16);
REELWICK_PIN_SIZE(UserDataRecord, 20);

#pragma pack(pop)

}  // namespace reelwick::host
