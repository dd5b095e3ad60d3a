#pragma once
#include <cstdint>

#include "plugin/hostsdk/Layout.h"

// The host suites the importer uses to make and fill host frame buffers,
// handed out by the suite broker by name and version. Each suite is a table
// of functions; a slot the importer does not use is kept as an opaque slot.
namespace reelwick::host {

#pragma pack(push, 1)

// A host frame buffer (a picture, or a raw block of bytes): the host's own
// object, reached only through the suites.
struct VPixFrame;
using VPixHandle = VPixFrame*;

// Access modes of a frame's pixels, as the importer passes them: 0 when it
// copies a stored sample in, 2 when it writes a rendered picture.
constexpr std::int32_t kVPixAccessStored = 0;
constexpr std::int32_t kVPixAccessWrite = 2;

// "Veltrane VPix Suite", version 1. Calls answer 0 on success, a negative
// code otherwise.
struct VPixSuite {
  // Drops the caller's reference; the frame goes when nobody holds one.
  std::int32_t (*releaseFrame)(VPixHandle frame);  // slot 0
  // The first byte of the buffer (the bottom row of a BGRA picture).
  std::int32_t (*getPixels)(VPixHandle frame, std::int32_t access, char** pixels);  // slot 1
  Slot reserved2;                                                                    // slot 2
  // Bytes from one row to the next; 0 for a buffer that is one block (a
  // stored DV frame, a raw buffer).
  std::int32_t (*getRowBytes)(VPixHandle frame, std::int32_t* rowBytes);  // slot 3
};
REELWICK_PIN_OFFSET(VPixSuite, getPixels, 4);
REELWICK_PIN_OFFSET(VPixSuite, getRowBytes, 12);

// "Veltrane VPix 2 Suite", version 2.
struct VPix2Suite {
  // Bytes of the whole buffer.
  std::int32_t (*getSize)(VPixHandle frame, std::int32_t* size);  // slot 0
};

// "Veltrane VPix Creator 2 Suite", version 2.
struct VPixCreator2Suite {
  // A new frame of `pixelFormat` (a host pixel format, first character in
  // the least significant byte), width x height, with the pixel aspect
  // aspectNum:aspectDen. The caller holds one reference.
  std::int32_t (*createFrame)(VPixHandle* frame, std::int32_t access, std::uint32_t pixelFormat,
                              std::int32_t width, std::int32_t height, std::int32_t reserved1,
                              std::int32_t reserved2, std::uint32_t aspectNum,
                              std::uint32_t aspectDen);  // slot 0
  // A raw buffer of `size` bytes whose first byte is aligned to
  // `alignment` bytes (a power of two).
  std::int32_t (*createRawBuffer)(VPixHandle* buffer, std::int32_t access, std::int32_t size,
                                  std::int32_t alignment);  // slot 1
};
REELWICK_PIN_OFFSET(VPixCreator2Suite, createRawBuffer, 4);

// "Veltrane Legacy Suite", version 1.
struct LegacySuite {
  // The host's ticks for one frame of rateScale / frameDuration frames per
  // second.
  std::int32_t (*ticksPerFrame)(std::int32_t rateScale, std::int32_t frameDuration,
                                std::int64_t* ticks);  // slot 0
};

#pragma pack(pop)

// Names and versions the importer asks the broker for.
inline constexpr const char* kVPixSuiteName = "Veltrane VPix Suite";
inline constexpr std::int32_t kVPixSuiteVersion = 1;
inline constexpr const char* kVPix2SuiteName = "Veltrane VPix 2 Suite";
inline constexpr std::int32_t kVPix2SuiteVersion = 2;
inline constexpr const char* kVPixCreator2SuiteName = "Veltrane VPix Creator 2 Suite";
inline constexpr std::int32_t kVPixCreator2SuiteVersion = 2;
inline constexpr const char* kLegacySuiteName = "Veltrane Legacy Suite";
inline constexpr std::int32_t kLegacySuiteVersion = 1;

}  // namespace reelwick::host

// The host's frame cache, where frames read ahead wait until the host takes
// them.
namespace reelwick::host {

#pragma pack(push, 1)

// One wanted format of a cache lookup. A frame matches when its size is
// width x height, or the entry's size is 0 x 0 (any size), and its pixel
// format is pixelFormat, or the entry's pixel format is 0 (any format).
struct VPixFormat {
  std::int32_t width;         // +0
  std::int32_t height;        // +4
  std::uint32_t pixelFormat;  // +8: a host pixel format
};
REELWICK_PIN_OFFSET(VPixFormat, pixelFormat, 8);
REELWICK_PIN_SIZE(VPixFormat, 12);

// "Veltrane VPix Cache Suite", version 1. Frames are filed by the host's
// file reference, the stream of that file and the frame number.
struct VPixCacheSuite {
  // Files the frame; the cache takes a reference of its own, so the caller
  // still releases its own.
  std::int32_t (*addFrame)(std::int32_t fileRef, std::int32_t streamIndex, VPixHandle frame,
                           std::int32_t frameNumber);  // slot 0
  // The first cached frame of that number matching one of the formats (in
  // the list's order; any frame when the count is 0). Non-negative when
  // found: the frame is stored and the caller holds a reference to it.
  std::int32_t (*findFrame)(std::int32_t fileRef, std::int32_t streamIndex, std::int32_t frameNumber,
                            std::int32_t formatCount, const VPixFormat* formats, VPixHandle* frame);  // slot 1
};
REELWICK_PIN_OFFSET(VPixCacheSuite, findFrame, 4);

#pragma pack(pop)

inline constexpr const char* kVPixCacheSuiteName = "Veltrane VPix Cache Suite";
inline constexpr std::int32_t kVPixCacheSuiteVersion = 1;

}  // namespace reelwick::host
