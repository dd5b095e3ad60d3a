#pragma once
#include <cstdint>

#include "plugin/hostsdk/Layout.h"
#include "plugin/hostsdk/Suites.h"

// The records of the asynchronous importer: the one SelCreateAsyncImporter
// fills, and those the host passes to the importer's own entry point.
namespace reelwick::host {

// The selectors of the asynchronous importer's entry point.
namespace async {
enum Selector : std::int32_t {
  kQueueFrameRead = 0,   // an AsyncReadRecord
  kCancelFrameRead = 1,  // an AsyncReadRecord
  kDrainReads = 2,       // the importer itself
  kTakeCachedFrame = 3,  // an AsyncTakeRecord
  kDestroy = 4,          // the importer itself
};
}  // namespace async

// The entry point through which the host drives an asynchronous importer:
// (selector, record) -> a result code.
using AsyncImporterEntry = std::int32_t (*)(std::int32_t selector, void* record);

#pragma pack(push, 1)

// param1 of SelCreateAsyncImporter.
struct AsyncImporterRecord {
  void* object;  // +0: the importer object of the file
  std::uint32_t word1;
  AsyncImporterEntry entry;  // +8: receives the entry point
  void* asyncImporter;       // +12: receives the asynchronous importer
};
REELWICK_PIN_OFFSET(AsyncImporterRecord, entry, 8);
REELWICK_PIN_OFFSET(AsyncImporterRecord, asyncImporter, 12);

// A frame to read ahead (selector 0), or whose read is no longer wanted
// (selector 1).
struct AsyncReadRecord {
  void* asyncImporter;  // +0
  std::uint32_t word1[3];
  std::int64_t time;  // +16: host ticks
};
REELWICK_PIN_OFFSET(AsyncReadRecord, time, 16);

// A frame to take from the host's cache (selector 3).
struct AsyncTakeRecord {
  void* asyncImporter;  // +0
  std::uint32_t word1;
  std::int64_t time;          // +8: host ticks
  const VPixFormat* formats;  // +16: the formats the host takes, in its order of preference
  std::int32_t formatCount;   // +20
  std::uint32_t word6;
  VPixHandle* frame;  // +28: receives the frame
};
REELWICK_PIN_OFFSET(AsyncTakeRecord, time, 8);
REELWICK_PIN_OFFSET(AsyncTakeRecord, formats, 16);
REELWICK_PIN_OFFSET(AsyncTakeRecord, formatCount, 20);
REELWICK_PIN_OFFSET(AsyncTakeRecord, frame, 28);

#pragma pack(pop)

}  // namespace reelwick::host
