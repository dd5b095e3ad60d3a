/*
 * Drives an asynchronous importer through the entry function that the create call hands back.
 * Queue asks for the frame at a time in ticks and Take looks for it in the cache. AwaitFrame
 * repeats Take, with a fresh Queue now and then, until the frame comes, a request is refused or
 * the limit passes. Queue, Take and Drain call the entry directly, so Made() must be true first.
 */
#include "host/AsyncImporterHandle.h"

#include <thread>

#include "plugin/hostsdk/Selectors.h"

namespace reelwick::refhost {

namespace {
// Asking on every look would only contend with the completions.
constexpr auto kAskAgain = std::chrono::milliseconds(5);
}  // namespace

AsyncImporterHandle::AsyncImporterHandle(HostSession& session, void* object) {
  // The record starts zeroed, so a call that fills in nothing leaves both pointers null and Made()
  // false.
  host::AsyncImporterRecord record{};
  record.object = object;
  result_ = session.Call(sel::SelCreateAsyncImporter, &record, nullptr);
  entry_ = record.entry;
  importer_ = record.asyncImporter;
}

AsyncImporterHandle::~AsyncImporterHandle() {
  if (Made()) entry_(host::async::kDestroy, importer_);
}

std::int32_t AsyncImporterHandle::Queue(std::int64_t ticks) const {
  host::AsyncReadRecord record{};
  record.asyncImporter = importer_;
  record.time = ticks;
  return entry_(host::async::kQueueFrameRead, &record);
}

std::int32_t AsyncImporterHandle::Take(std::int64_t ticks, const host::VPixFormat& format,
                                       host::VPixHandle& frame) const {
  host::AsyncTakeRecord record{};
  record.asyncImporter = importer_;
  record.time = ticks;
  record.formats = &format;
  record.formatCount = 1;
  // Cleared first, so a failed look cannot leave an older handle behind.
  frame = nullptr;
  record.frame = &frame;
  return entry_(host::async::kTakeCachedFrame, &record);
}

std::int32_t AsyncImporterHandle::Drain() const { return entry_(host::async::kDrainReads, importer_); }

std::int32_t AsyncImporterHandle::AwaitFrame(std::int64_t ticks, const host::VPixFormat& format,
                                             host::VPixHandle& frame, std::chrono::microseconds pause,
                                             std::chrono::milliseconds limit) const {
  const auto asked = std::chrono::steady_clock::now();
  auto askedAgain = asked;
  // Any nonzero code counts as not there yet. The first look comes before any request from here,
  // and even a limit of 0 gets that one look.
  while (Take(ticks, format, frame) != 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now - asked > limit) return kNotArrived;
    if (now - askedAgain > kAskAgain) {
      if (const std::int32_t code = Queue(ticks); code != 0) return code;
      askedAgain = now;
    }
    if (pause.count() > 0) {
      std::this_thread::sleep_for(pause);
    } else {
      std::this_thread::yield();
    }
  }
  return 0;
}

}  // namespace reelwick::refhost
