/*
 * Fixes the byte layout of the records through which the host and the selectors exchange their
 * arguments and answers. A selector receives a pointer to one of these structs and reads or writes
 * its named fields in place, so a field's position is the contract and its name is only local.
 * Packing to one byte removes compiler padding, and the opaque words and gaps hold the distances
 * between the named fields. The pins check those distances only when pointers are 32 bits wide;
 * elsewhere pointer fields grow, the fields behind them shift and the pins check nothing.
 */
#pragma once
#include <cstddef>
#include <cstdint>

#include "plugin/hostsdk/Layout.h"

// The host-owned records that the selectors receive. Only the documented
// fields are named; everything else is opaque and never touched.
namespace reelwick::host {

#pragma pack(push, 1)

// param1 of SelStartup.
struct CapabilityRecord {
  std::uint32_t word0[2];
  std::int32_t at8;  // +8
  // The number in an opaque field's name is its word index here: word3 starts at byte 3 x 4 = 12,
  // and its nine words end at 48, where the next named field must start.
  std::uint32_t word3[9];
  std::int32_t at48;  // +48
  std::uint32_t word13;
  std::int32_t at56;  // +56
  std::uint32_t word15[2];
  std::int32_t at68;  // +68
  std::int32_t at72;  // +72
};
REELWICK_PIN_OFFSET(CapabilityRecord, at8, 8);
REELWICK_PIN_OFFSET(CapabilityRecord, at48, 48);
REELWICK_PIN_OFFSET(CapabilityRecord, at56, 56);
REELWICK_PIN_OFFSET(CapabilityRecord, at68, 68);
REELWICK_PIN_OFFSET(CapabilityRecord, at72, 72);
REELWICK_PIN_SIZE(CapabilityRecord, 76);

// Records whose first field is the importer object (the analysis, sample
// table, user-data, trim, frame and timecode selectors and others).
struct ObjectRecordHead {
  // Reading a record through this head works only if its object comes first. OpenRecord,
  // FileInfoRecord and AudioRequestRecord keep theirs further in, so they must be read through
  // their own types.
  void* object;  // +0
};

// param1 of SelGetFrameSize.
struct FrameSizeRecord {
  void* object;  // +0
  std::uint32_t word1[3];
  std::int32_t width;   // +16
  std::int32_t height;  // +20
};
REELWICK_PIN_OFFSET(FrameSizeRecord, width, 16);
REELWICK_PIN_OFFSET(FrameSizeRecord, height, 20);

// param1 of SelDisposeFile.
struct DisposeRecord {
  std::int32_t first;  // receives -1
};

// param2 of SelOpenFile.
struct OpenRecord {
  std::uint32_t word0[2];
  const char16_t* path;  // +8
  std::uint32_t word3[2];
  void* object;  // +20
  std::uint32_t word6[2];
  std::int32_t fileRef;  // +32
};
REELWICK_PIN_OFFSET(OpenRecord, path, 8);
REELWICK_PIN_OFFSET(OpenRecord, object, 20);
REELWICK_PIN_OFFSET(OpenRecord, fileRef, 32);

// param1 of SelGetInfo: carries the path only.
struct PathRecord {
  std::uint32_t word0[2];
  const char16_t* path;  // +8
};
REELWICK_PIN_OFFSET(PathRecord, path, 8);

// param2 of SelGetInfo.
struct FileInfoRecord {
  std::uint8_t hasPicture;     // +0
  std::uint8_t hasSound;       // +1
  std::int32_t width;          // +2
  std::int32_t height;         // +6
  // In this record the numbers in the gap and word names are byte offsets, not word indexes. Two
  // bytes from +10 bring depth to +12.
  std::uint8_t gap10[2];
  std::int16_t depth;          // +12
  // Sits at +14, which is not a multiple of four, as do many fields after it. Access them through
  // the struct, since an ordinary pointer to such a field would be misaligned.
  std::uint32_t codec;         // +14
  std::uint8_t fieldOrder;     // +18
  std::uint8_t gap19[3];
  std::uint8_t alpha;          // +22
  std::uint8_t gap23[8];
  std::uint8_t noFrameRate;    // +31
  std::uint8_t gap32[2];
  std::uint32_t pixelAspectNum;  // +34
  std::uint32_t pixelAspectDen;  // +38
  std::uint32_t word42[2];
  std::int32_t frameTable;     // +50
  std::int32_t at54;           // +54
  std::int32_t pulldownValid;  // +58
  std::int32_t pulldown;       // +62
  std::int32_t posterFrame;    // +66
  // 23 words of 4 bytes are 92 bytes, and 70 + 92 = 162, the offset of rateScale. Changing the
  // count moves every field below.
  std::uint32_t word70[23];
  std::int32_t rateScale;      // +162
  std::int32_t frameDuration;  // +166
  std::int32_t duration;       // +170
  std::int32_t channels;       // +174
  float sampleRate;            // +178
  std::int32_t sampleType;     // +182
  std::int64_t audioFrames;    // +186
  std::int32_t compressed;     // +194
  void* object;                // +198
  std::uint32_t word202;
  std::uint8_t frameRateKnown;  // +206
  // The single byte at +206 leaves this field at an odd offset. It ends at 207 + 4 = 211, the
  // pinned size, with no padding after it.
  std::int32_t sequence;        // +207
};
REELWICK_PIN_OFFSET(FileInfoRecord, width, 2);
REELWICK_PIN_OFFSET(FileInfoRecord, height, 6);
REELWICK_PIN_OFFSET(FileInfoRecord, depth, 12);
REELWICK_PIN_OFFSET(FileInfoRecord, codec, 14);
REELWICK_PIN_OFFSET(FileInfoRecord, fieldOrder, 18);
REELWICK_PIN_OFFSET(FileInfoRecord, alpha, 22);
REELWICK_PIN_OFFSET(FileInfoRecord, noFrameRate, 31);
REELWICK_PIN_OFFSET(FileInfoRecord, pixelAspectNum, 34);
REELWICK_PIN_OFFSET(FileInfoRecord, pixelAspectDen, 38);
REELWICK_PIN_OFFSET(FileInfoRecord, frameTable, 50);
REELWICK_PIN_OFFSET(FileInfoRecord, at54, 54);
REELWICK_PIN_OFFSET(FileInfoRecord, pulldownValid, 58);
REELWICK_PIN_OFFSET(FileInfoRecord, pulldown, 62);
REELWICK_PIN_OFFSET(FileInfoRecord, posterFrame, 66);
REELWICK_PIN_OFFSET(FileInfoRecord, rateScale, 162);
REELWICK_PIN_OFFSET(FileInfoRecord, frameDuration, 166);
REELWICK_PIN_OFFSET(FileInfoRecord, duration, 170);
REELWICK_PIN_OFFSET(FileInfoRecord, channels, 174);
REELWICK_PIN_OFFSET(FileInfoRecord, sampleRate, 178);
REELWICK_PIN_OFFSET(FileInfoRecord, sampleType, 182);
REELWICK_PIN_OFFSET(FileInfoRecord, audioFrames, 186);
REELWICK_PIN_OFFSET(FileInfoRecord, compressed, 194);
REELWICK_PIN_OFFSET(FileInfoRecord, object, 198);
REELWICK_PIN_OFFSET(FileInfoRecord, frameRateKnown, 206);
REELWICK_PIN_OFFSET(FileInfoRecord, sequence, 207);
REELWICK_PIN_SIZE(FileInfoRecord, 211);

// param2 of SelGetIndPixelFormat.
struct PixelFormatRecord {
  void* object;               // +0
  std::uint32_t pixelFormat;  // +4
};
REELWICK_PIN_OFFSET(PixelFormatRecord, pixelFormat, 4);

// param2 of SelGetAudio, SelResetAudio and SelGetNextAudio.
struct AudioRequestRecord {
  // The 64-bit position takes the first eight bytes, where other records hold the object pointer.
  std::int64_t position;  // +0
  std::uint32_t size;     // +8
  float** buffers;        // +12
  void* object;           // +16
};
REELWICK_PIN_OFFSET(AudioRequestRecord, size, 8);
REELWICK_PIN_OFFSET(AudioRequestRecord, buffers, 12);
REELWICK_PIN_OFFSET(AudioRequestRecord, object, 16);

#pragma pack(pop)

}  // namespace reelwick::host
