#pragma once
#include <cstdint>
#include <utility>

#include "plugin/hostsdk/Suites.h"

namespace reelwick {

// One frame read by the asynchronous importer, from the moment it is queued
// until its last read completes: the host frame it fills and, for a frame
// that does not start or end on a disk block, the staging buffer that takes
// the block-aligned bytes around it.
struct ReadRecord {
  host::VPixHandle frameBuffer = nullptr;
  char* framePixels = nullptr;
  // An aligned head read straight into framePixels, and one block read for
  // the tail.
  bool split = false;
  std::int64_t tailOffset = 0;
  std::uint32_t headLength = 0;
  std::uint32_t tailLength = 0;
  bool tailDone = false;
  bool headDone = false;
  // The frame is read into stageBuffer and copied or converted on
  // completion.
  bool staged = false;
  std::uint32_t stageInset = 0;
  host::VPixHandle stageBuffer = nullptr;
  char* stagePixels = nullptr;
  std::int64_t fileOffset = 0;
  std::int32_t frameIndex = 0;
  std::uint32_t frameSize = 0;
  // The image renderer's code of the frame's rows when a staged frame is
  // converted row by row into the frame buffer; 0 when it is copied.
  std::int32_t rowFormat = 0;
  // A read of the frame failed or came back short: the frame is not
  // cached, so the host reads it again instead of taking a damaged one.
  bool failed = false;

  void Reset() { *this = ReadRecord{}; }
};

// A counted reference to a read record, shared by the importer's lists and
// the code working on a read. The counter is a 32-bit word of the host's
// allocator, changed with interlocked operations; the last reference
// deletes the record and gives the counter back.
class SharedReadRecord {
 public:
  SharedReadRecord() = default;
  // A new record with one reference; empty when memory ran out.
  static SharedReadRecord Make();

  SharedReadRecord(const SharedReadRecord& other);
  SharedReadRecord(SharedReadRecord&& other) noexcept
      : record_(std::exchange(other.record_, nullptr)), count_(std::exchange(other.count_, nullptr)) {}
  SharedReadRecord& operator=(SharedReadRecord other) noexcept {
    std::swap(record_, other.record_);
    std::swap(count_, other.count_);
    return *this;
  }
  ~SharedReadRecord();

  ReadRecord* operator->() const { return record_; }
  ReadRecord& operator*() const { return *record_; }
  explicit operator bool() const { return record_ != nullptr; }
  // References held on the record; 0 for an empty reference.
  std::int32_t References() const;

 private:
  ReadRecord* record_ = nullptr;
  volatile std::int32_t* count_ = nullptr;
};

}  // namespace reelwick
