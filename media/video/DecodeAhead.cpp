#include "media/video/DecodeAhead.h"

#include <algorithm>

namespace media::video {

DecodeAhead::DecodeAhead(Step decode, AheadLimits limits)
    : decode_(std::move(decode)), limits_(limits), worker_([this] { Run(); }) {}

DecodeAhead::~DecodeAhead() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

bool DecodeAhead::RoomLocked() const {
  // Unreadable samples take a place too, so a run of them cannot grow the
  // list without bound either.
  return pictures_.size() + failures_.size() < limits_.pictures && bytes_ < limits_.bytes;
}

void DecodeAhead::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (running_ && !RoomLocked() && !stopRequested_ && !quit_) ++fullWaits_;
    changed_.wait(lock, [&] { return quit_ || stopRequested_ || (running_ && RoomLocked()); });
    if (quit_) break;
    if (stopRequested_) {
      running_ = false;
      stopRequested_ = false;
      changed_.notify_all();
      continue;
    }
    // The decoder is ours until this step is published.
    lock.unlock();
    DecodeStep step;
    decode_(step);
    lock.lock();
    PublishLocked(step);
    if (ended_) running_ = false;
    changed_.notify_all();
  }
  running_ = false;
}

void DecodeAhead::Start() {
  {
    std::lock_guard lock(mutex_);
    if (running_ || ended_ || quit_) return;
    running_ = true;
    ++starts_;
  }
  changed_.notify_all();
}

void DecodeAhead::Stop() {
  std::unique_lock lock(mutex_);
  if (!running_) return;
  stopRequested_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !running_; });
}

bool DecodeAhead::Running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void DecodeAhead::Reset() {
  std::lock_guard lock(mutex_);
  pictures_.clear();
  failures_.clear();
  bytes_ = 0;
  ended_ = false;
  fedThrough_ = 0;
}

void DecodeAhead::PublishLocked(DecodeStep& step) {
  fedThrough_ = std::max(fedThrough_, step.fedThrough);
  switch (step.kind) {
    case DecodeStep::Kind::kPicture: {
      // Two samples shown at one time: the later one in decode order is the
      // one shown, as the displayed-sample lookup picks it.
      auto [at, added] = pictures_.try_emplace(step.picture.pts);
      if (!added) bytes_ -= at->second.bytes;
      bytes_ += step.picture.bytes;
      at->second = std::move(step.picture);
      break;
    }
    case DecodeStep::Kind::kReadFailure:
      failures_[step.failedPts] = step.failure;
      break;
    case DecodeStep::Kind::kEnded:
      ended_ = true;
      break;
  }
  pictureHighWater_ = std::max(pictureHighWater_, pictures_.size());
  byteHighWater_ = std::max(byteHighWater_, bytes_);
}

void DecodeAhead::Publish(DecodeStep& step) {
  std::lock_guard lock(mutex_);
  PublishLocked(step);
}

DecodeAhead::Found DecodeAhead::Take(std::int64_t pts, std::uint32_t wanted, DecodedPicture& out, Result& failure) {
  std::unique_lock lock(mutex_);
  for (;;) {
    bool freed = false;
    while (!pictures_.empty() && pictures_.begin()->first < pts) {
      bytes_ -= pictures_.begin()->second.bytes;
      pictures_.erase(pictures_.begin());
      freed = true;
    }
    while (!failures_.empty() && failures_.begin()->first < pts) failures_.erase(failures_.begin());
    if (freed) changed_.notify_all();
    if (auto it = pictures_.find(pts); it != pictures_.end()) {
      out = std::move(it->second);
      bytes_ -= out.bytes;
      pictures_.erase(it);
      changed_.notify_all();
      return Found::kPicture;
    }
    if (auto it = failures_.find(pts); it != failures_.end()) {
      failure = it->second;
      failures_.erase(it);
      changed_.notify_all();
      return Found::kReadFailure;
    }
    // Pictures come out in display order: a later one after the sample
    // went in means this one was dropped.
    // A full queue of later pictures means the same for a stream whose
    // pictures do not come out in the order of their display times; waiting
    // on would only grow the queue.
    if ((!pictures_.empty() && fedThrough_ >= wanted) || ended_ || !RoomLocked()) return Found::kMissing;
    if (!running_) return Found::kNeedDecode;
    changed_.wait(lock);
  }
}

std::uint32_t DecodeAhead::FedThrough() const {
  std::lock_guard lock(mutex_);
  return fedThrough_;
}

std::size_t DecodeAhead::PictureHighWater() const {
  std::lock_guard lock(mutex_);
  return pictureHighWater_;
}

std::size_t DecodeAhead::ByteHighWater() const {
  std::lock_guard lock(mutex_);
  return byteHighWater_;
}

std::uint64_t DecodeAhead::FullWaits() const {
  std::lock_guard lock(mutex_);
  return fullWaits_;
}

std::uint64_t DecodeAhead::Starts() const {
  std::lock_guard lock(mutex_);
  return starts_;
}

}  // namespace media::video
