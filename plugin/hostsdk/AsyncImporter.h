#pragma once
#include <cstdint>

#include "plugin/hostsdk/AsyncRecords.h"

namespace reelwick::Importer {

// Base of the host SDK's asynchronous importers. The host knows five
// virtual operations, in this order: the deleting destructor, then
// QueueFrameRead, CancelFrameRead, DrainReads and TakeCachedFrame. The
// base's versions do nothing and answer kNotImplemented.
class AsyncImporter {
 public:
  static constexpr std::int32_t kNotImplemented = 1;

  AsyncImporter() = default;
  AsyncImporter(const AsyncImporter&) = delete;
  AsyncImporter& operator=(const AsyncImporter&) = delete;
  virtual ~AsyncImporter() = default;

  virtual std::int32_t QueueFrameRead(const host::AsyncReadRecord* /*request*/) { return kNotImplemented; }
  virtual std::int32_t CancelFrameRead(const host::AsyncReadRecord* /*request*/) { return kNotImplemented; }
  virtual std::int32_t DrainReads() { return kNotImplemented; }
  virtual std::int32_t TakeCachedFrame(host::AsyncTakeRecord* /*request*/) { return kNotImplemented; }
};

}  // namespace reelwick::Importer
