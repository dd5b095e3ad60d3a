#pragma once
#include <chrono>
#include <cstdint>

#include "host/HostSession.h"
#include "plugin/hostsdk/AsyncRecords.h"

namespace reelwick::refhost {

// The host's side of one asynchronous importer: made by the plug-in's
// selector 46 for a described importer object, driven through the entry
// point the plug-in handed over, destroyed through it when the handle goes.
class AsyncImporterHandle {
 public:
  AsyncImporterHandle(HostSession& session, void* object);
  ~AsyncImporterHandle();
  AsyncImporterHandle(const AsyncImporterHandle&) = delete;
  AsyncImporterHandle& operator=(const AsyncImporterHandle&) = delete;

  // What selector 46 answered, and whether it handed over an importer.
  std::int32_t Result() const { return result_; }
  bool Made() const { return entry_ != nullptr && importer_ != nullptr; }

  std::int32_t Queue(std::int64_t ticks) const;
  // One look in the cache; on 0 `frame` holds a reference for the caller.
  std::int32_t Take(std::int64_t ticks, const host::VPixFormat& format, host::VPixHandle& frame) const;
  std::int32_t Drain() const;

  // Returned by AwaitFrame when the frame has not arrived within its limit.
  static constexpr std::int32_t kNotArrived = -1;
  // Waits for the frame at `ticks` as a playback engine does: looks in the
  // cache again after each `pause` (a yield for a pause of 0) and asks for
  // the frame again every few milliseconds, in case the cache dropped it
  // before it was taken. 0 with `frame` held by the caller; the importer's
  // code when it refuses the read; kNotArrived after `limit`.
  std::int32_t AwaitFrame(std::int64_t ticks, const host::VPixFormat& format, host::VPixHandle& frame,
                          std::chrono::microseconds pause, std::chrono::milliseconds limit) const;

 private:
  std::int32_t result_ = 0;
  host::AsyncImporterEntry entry_ = nullptr;
  void* importer_ = nullptr;
};

}  // namespace reelwick::refhost
