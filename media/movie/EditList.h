#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace media {

// One edit of a track: a span of track time (movie time scale) that plays
// media from mediaTime (media time scale) at rate. mediaTime -1 is an empty
// edit; rate 0 is a dwell edit that holds the picture at mediaTime.
struct Edit {
  std::int64_t trackDuration = 0;
  std::int64_t mediaTime = 0;
  std::int32_t rate = 0x10000;  // 16.16
};

// A track's edits with the track time at which each starts, so that the
// edit holding a time is a binary search: a walk over every frame of a
// movie of many edits costs frames plus edits, not their product.
//
// The starts are worked out when first asked for and forgotten whenever the
// list is replaced or changed, which is why the list can only be changed
// through assignment and Change(): a reference from Change() must not be
// kept across a lookup. A duration below zero counts as zero (no file can
// state one). Lookups may run on several threads at once; changes need the
// track to themselves, as any change of a track does.
class EditList {
 public:
  EditList() = default;
  EditList(std::vector<Edit> edits) : edits_(std::move(edits)) {}  // NOLINT: a list stands in for its edits
  EditList(const EditList& other) : edits_(other.edits_) {}
  EditList(EditList&& other) noexcept : edits_(std::move(other.edits_)) { other.Forget(); }
  EditList& operator=(const EditList& other);
  EditList& operator=(EditList&& other) noexcept;
  EditList& operator=(std::vector<Edit> edits);

  const std::vector<Edit>& List() const { return edits_; }
  operator const std::vector<Edit>&() const { return edits_; }  // NOLINT: read wherever a vector is
  std::size_t size() const { return edits_.size(); }
  bool empty() const { return edits_.empty(); }
  std::vector<Edit>::const_iterator begin() const { return edits_.begin(); }
  std::vector<Edit>::const_iterator end() const { return edits_.end(); }
  const Edit& operator[](std::size_t index) const { return edits_[index]; }
  const Edit& at(std::size_t index) const { return edits_.at(index); }
  const Edit& front() const { return edits_.front(); }
  const Edit& back() const { return edits_.back(); }

  // The edits to change in place; the starts are worked out again after.
  std::vector<Edit>& Change();

  // Sum of the durations.
  std::int64_t Total() const;
  // Track time at which edit `index` starts; index size() gives Total().
  std::int64_t StartOf(std::size_t index) const;
  // The edit of non-zero length holding track time `time`: false before 0
  // and at or after the end.
  bool Find(std::int64_t time, std::size_t& index) const;
  // Number of edits that start before `time` (at or before it with
  // `orAt`): the first edit starting after it has this index.
  std::size_t CountStartingBefore(std::int64_t time, bool orAt) const;
  // Index of the first edit that ends after `time` (size() when none).
  std::size_t FirstEndingAfter(std::int64_t time) const;

 private:
  const std::vector<std::int64_t>& Starts() const;
  void Forget();

  std::vector<Edit> edits_;
  mutable std::mutex indexLock_;
  mutable std::atomic<bool> indexed_{false};
  // starts_[i] is where edit i starts, starts_[size()] where the last ends.
  mutable std::vector<std::int64_t> starts_;
};

}  // namespace media
