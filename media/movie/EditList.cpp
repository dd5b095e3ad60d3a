/*
 * Answers time lookups by binary search over a table of running start times built from the edits.
 * Assignments and Change() drop that table through Forget(), and the next lookup rebuilds it in
 * Starts() under a lock. Const lookups on several threads can share one table, but a change must
 * not overlap them.
 */
#include "media/movie/EditList.h"

#include <algorithm>

namespace media {

EditList& EditList::operator=(const EditList& other) {
  if (this != &other) {
    edits_ = other.edits_;
    Forget();
  }
  return *this;
}

EditList& EditList::operator=(EditList&& other) noexcept {
  if (this != &other) {
    edits_ = std::move(other.edits_);
    // The source has lost its edits, so a table left there would still answer with the old times.
    other.Forget();
    Forget();
  }
  return *this;
}

EditList& EditList::operator=(std::vector<Edit> edits) {
  edits_ = std::move(edits);
  Forget();
  return *this;
}

std::vector<Edit>& EditList::Change() {
  Forget();
  return edits_;
}

void EditList::Forget() {
  indexed_.store(false, std::memory_order_relaxed);
  starts_.clear();
}

const std::vector<std::int64_t>& EditList::Starts() const {
  if (indexed_.load(std::memory_order_acquire)) return starts_;
  std::lock_guard<std::mutex> hold(indexLock_);
  // Another thread may have built the table while this one waited for the lock.
  if (!indexed_.load(std::memory_order_relaxed)) {
    starts_.clear();
    starts_.reserve(edits_.size() + 1);
    std::int64_t at = 0;
    for (const Edit& edit : edits_) {
      starts_.push_back(at);
      // Durations 10, 0, 5 give starts 0, 10, 10, 15; an empty list gives a single 0, so back() is
      // valid.
      at += std::max<std::int64_t>(edit.trackDuration, 0);
    }
    starts_.push_back(at);
    indexed_.store(true, std::memory_order_release);
  }
  return starts_;
}

std::int64_t EditList::Total() const { return Starts().back(); }

std::int64_t EditList::StartOf(std::size_t index) const {
  const auto& starts = Starts();
  return starts[std::min(index, starts.size() - 1)];
}

bool EditList::Find(std::int64_t time, std::size_t& index) const {
  const auto& starts = Starts();
  if (time < 0 || time >= starts.back()) return false;
  // The last start at or before the time: edits of no length before it
  // share its start and are passed over.
  const auto after = std::upper_bound(starts.begin(), starts.end(), time);
  // With starts 0, 10, 10, 15, time 10 finds the 15 at position 3 and gives edit 2.
  index = static_cast<std::size_t>(after - starts.begin()) - 1;
  return true;
}

std::size_t EditList::CountStartingBefore(std::int64_t time, bool orAt) const {
  const auto& starts = Starts();
  const auto last = starts.end() - 1;  // the end of the list is no start
  const auto found = orAt ? std::upper_bound(starts.begin(), last, time) : std::lower_bound(starts.begin(), last, time);
  return static_cast<std::size_t>(found - starts.begin());
}

std::size_t EditList::FirstEndingAfter(std::int64_t time) const {
  const auto& starts = Starts();
  // Edit i ends where edit i + 1 starts.
  const auto found = std::upper_bound(starts.begin() + 1, starts.end(), time);
  return static_cast<std::size_t>(found - (starts.begin() + 1));
}

}  // namespace media
