#pragma once
#include <cstddef>
#include <cstdint>

#include "plugin/hostsdk/Layout.h"

namespace reelwick::host {

#pragma pack(push, 1)

// param2 of SelGetAnalysis. The host hands a text buffer without saying how
// large it is: the report copied into it, terminator included, never takes
// more than kAnalysisTextCapacity bytes, so a host that offers that much is
// safe whatever the movie holds.
struct AnalysisRecord {
  void* object;               // +0: the importer object
  std::uint32_t word1[2];
  char* text;                 // +12: receives the report, NUL-terminated
  std::uint32_t timeFormat;   // +16: TimeFormat flags for the report's times
};
REELWICK_PIN_OFFSET(AnalysisRecord, text, 12);
REELWICK_PIN_OFFSET(AnalysisRecord, timeFormat, 16);
REELWICK_PIN_SIZE(AnalysisRecord, 20);

constexpr std::size_t kAnalysisTextCapacity = 65536;

// One sample of the first video track as SelGetSampleTable lists it.
struct SampleTableEntry {
  std::uint32_t frames;  // the sample's duration in frames, rounded; bit 31: a sync sample
  std::int32_t size;     // bytes
};
static_assert(sizeof(SampleTableEntry) == 8);

constexpr std::uint32_t kSampleTableSyncBit = 0x80000000u;

// param2 of SelGetSampleTable: a null entry array asks for the table's size
// in bytes only; otherwise the host's array (sized by such a call) is filled.
struct SampleTableRecord {
  void* object;               // +0: the importer object
  std::uint32_t word1;
  std::int32_t byteCount;     // +8: out, entries x 8
  SampleTableEntry* entries;  // +12
};
REELWICK_PIN_OFFSET(SampleTableRecord, byteCount, 8);
REELWICK_PIN_OFFSET(SampleTableRecord, entries, 12);
REELWICK_PIN_SIZE(SampleTableRecord, 16);

#pragma pack(pop)

}  // namespace reelwick::host
