#pragma once
#include <cstdint>

#include "plugin/hostsdk/Layout.h"
#include "plugin/hostsdk/Suites.h"

// The records of the frame and codec-list selectors.
namespace reelwick::host {

#pragma pack(push, 1)

// One entry of a frame request's list of acceptable formats.
struct FrameFormatEntry {
  std::uint32_t word0;
  std::uint32_t word1;
  std::uint32_t pixelFormat;  // +8: a host pixel format
};
REELWICK_PIN_OFFSET(FrameFormatEntry, pixelFormat, 8);
REELWICK_PIN_SIZE(FrameFormatEntry, 12);

// param2 of SelGetFrame.
struct FrameRequestRecord {
  void* object;  // +0
  std::uint32_t word1;
  std::int64_t time;               // +8: host ticks
  const FrameFormatEntry* formats;  // +16: in the host's order of preference
  std::int32_t formatCount;         // +20
  std::uint32_t word6;
  VPixHandle* frame;  // +28: receives the new frame
};
REELWICK_PIN_OFFSET(FrameRequestRecord, time, 8);
REELWICK_PIN_OFFSET(FrameRequestRecord, formats, 16);
REELWICK_PIN_OFFSET(FrameRequestRecord, formatCount, 20);
REELWICK_PIN_OFFSET(FrameRequestRecord, frame, 28);

// One entry of the table SelGetCodecList hands to the host.
struct CodecListEntry {
  std::uint32_t codec;  // a QuickTime codec type
  char16_t name[256];   // zero-terminated
};
REELWICK_PIN_SIZE(CodecListEntry, 516);

// param2 of SelGetCodecList.
struct CodecListRecord {
  CodecListEntry* entries;  // +0: receives the table, a plain host block
};

#pragma pack(pop)

}  // namespace reelwick::host
