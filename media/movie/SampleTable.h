#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "media/engine/Result.h"

namespace media {

// One sample as a lookup answers it. Times are in the media's time scale,
// decode order; the display time is decodeTime + displayOffset.
struct SampleEntry {
  std::uint32_t number = 0;  // 1-based
  std::int64_t decodeTime = 0;
  std::int32_t displayOffset = 0;
  std::uint32_t duration = 0;
  std::uint32_t size = 0;
  std::uint64_t offset = 0;
  std::uint32_t descriptionIndex = 0;  // 1-based
  std::uint32_t chunk = 0;             // 1-based
  bool sync = true;
};

// A media's sample table, kept in the compact run form the file stores it in
// (time-to-sample runs, sample-to-chunk runs, chunk offsets, sizes), with
// prefix sums over each run list so that finding a sample by time or number
// is a binary search: the last sample of an hour costs what the first does.
// Only variable sample sizes take memory per sample (a running byte total).
class SampleTable {
 public:
  struct TimeRun {
    std::uint32_t count = 0;
    std::uint32_t duration = 0;
  };
  struct OffsetRun {
    std::uint32_t count = 0;
    std::int32_t offset = 0;
  };
  struct ChunkRun {
    std::uint32_t firstChunk = 0;  // 1-based
    std::uint32_t samplesPerChunk = 0;
    std::uint32_t descriptionIndex = 0;  // 1-based
  };
  // The tables as read from a file (or built by a movie source).
  struct Tables {
    std::uint32_t sampleCount = 0;
    std::uint32_t constantSize = 0;     // non-zero: every sample has this size
    std::vector<std::uint32_t> sizes;   // used when constantSize is 0
    std::vector<TimeRun> times;
    std::vector<OffsetRun> displayOffsets;
    bool hasSyncTable = false;          // false: every sample is a sync sample
    std::vector<std::uint32_t> syncSamples;  // 1-based, any order
    std::vector<ChunkRun> chunks;
    std::vector<std::uint64_t> chunkOffsets;
  };

  // Checks the tables against each other and indexes them. Tables that
  // cannot describe sampleCount samples (time runs or chunks that run out,
  // chunk runs out of order, description indices outside 1...descriptionCount)
  // give err::kInvalidMedia. When dataLimit is non-zero (the media lies in a
  // file of that size) the table ends at the last sample whose bytes lie
  // wholly inside it, as a cut file's would; samples before it whose bytes
  // are not all there stay, and reading them fails.
  static Result Build(Tables tables, std::uint32_t descriptionCount, std::uint64_t dataLimit,
                      SampleTable& out);

  std::uint32_t SampleCount() const { return sampleCount_; }
  // Whether samples the tables list were left out because their bytes lie
  // past the end of the data: the file was cut short.
  bool DataCut() const { return dataCut_; }
  // The end of the last sample shown: the total duration, unless display
  // offsets move the pictures of a cut table past it.
  std::int64_t DisplayEnd() const { return displayEnd_; }
  // Sum of all sample durations.
  std::int64_t TotalDuration() const { return totalDuration_; }
  std::uint32_t ChunkCount() const { return static_cast<std::uint32_t>(chunkOffsets_.size()); }
  bool HasDisplayOffsets() const { return !offsetIndex_.empty(); }
  bool HasSyncTable() const { return hasSyncTable_; }
  std::uint32_t SyncSampleCount() const;

  // Sample `number` (1-based); false when out of range.
  bool SampleAt(std::uint32_t number, SampleEntry& out) const;
  // The sample whose decode interval holds `time`; false before 0 or at or
  // after the end.
  bool SampleAtTime(std::int64_t time, SampleEntry& out) const;
  // Number of the sample whose decode interval holds `time` (0 when none).
  std::uint32_t SampleNumberAtTime(std::int64_t time) const;
  std::int64_t DecodeTimeOf(std::uint32_t number) const;
  std::uint32_t DurationOf(std::uint32_t number) const;
  std::int32_t DisplayOffsetOf(std::uint32_t number) const;
  bool IsSync(std::uint32_t number) const;
  // The first sync sample at or after / at or before `number` (0 when none).
  std::uint32_t NextSync(std::uint32_t number) const;
  std::uint32_t PreviousSync(std::uint32_t number) const;

  // In display order: the sample shown first at or after `time` (strictly
  // after unless `orEqual`), or last before it; 0 when none.
  std::uint32_t NextDisplayedSample(std::int64_t time, bool orEqual) const;
  std::uint32_t PreviousDisplayedSample(std::int64_t time, bool orEqual) const;
  std::int64_t DisplayTimeOf(std::uint32_t number) const {
    return DecodeTimeOf(number) + DisplayOffsetOf(number);
  }
  std::int64_t DisplayDurationOf(std::uint32_t number) const;
  // The run of consecutive samples around `number` that share its sample
  // description: [first, last], 1-based. False when out of range. Costs
  // one step per chunk run of the same description, never one per sample.
  bool DescriptionRunOf(std::uint32_t number, std::uint32_t& first, std::uint32_t& last) const;

 private:
  struct TimeIndex {
    std::uint64_t firstSample = 0;  // 0-based
    std::int64_t firstTime = 0;
    std::uint32_t count = 0;
    std::uint32_t duration = 0;
  };
  struct OffsetIndex {
    std::uint64_t firstSample = 0;
    std::uint32_t count = 0;
    std::int32_t offset = 0;
  };
  struct ChunkIndex {
    std::uint32_t firstChunk = 0;  // 1-based
    std::uint32_t samplesPerChunk = 0;
    std::uint32_t descriptionIndex = 0;
    std::uint64_t firstSample = 0;  // 0-based
  };
  const ChunkIndex* ChunkRunOf(std::uint64_t sample) const;
  // How many of the first `keep` samples (decode order) of `count` may stay
  // so that each one kept is shown before every one dropped.
  static std::uint64_t KeepShownInOrder(const std::vector<TimeIndex>& times, const std::vector<OffsetRun>& offsets,
                                        std::uint64_t count, std::uint64_t keep);
  // Index (0-based) of the first sample decoded at or after `time`
  // (strictly after with `strictlyAfter`); SampleCount() when none is.
  std::uint64_t FirstDecodedFrom(std::int64_t time, bool strictlyAfter) const;
  // Samples sorted by display time, built when first asked for: only the
  // walks in display order need it, and describing a file never walks.
  const std::vector<std::uint32_t>& DisplayOrder() const;

  // The display order's storage. Readers on several threads may ask for it
  // at once, so it is built under a lock; a copied table starts without
  // one and builds its own.
  struct LazyOrder {
    LazyOrder() = default;
    LazyOrder(const LazyOrder&) {}
    LazyOrder& operator=(const LazyOrder&) {
      built.store(false, std::memory_order_relaxed);
      order.clear();
      return *this;
    }
    std::mutex lock;
    std::atomic<bool> built{false};
    std::vector<std::uint32_t> order;
  };

  std::uint32_t sampleCount_ = 0;
  bool dataCut_ = false;
  std::int64_t displayEnd_ = 0;
  std::int64_t totalDuration_ = 0;
  std::uint32_t constantSize_ = 0;
  std::vector<std::uint64_t> sizeTotals_;  // sizeTotals_[i] = bytes of samples 0..i-1
  std::vector<TimeIndex> timeIndex_;
  std::vector<OffsetIndex> offsetIndex_;
  bool hasSyncTable_ = false;
  std::vector<std::uint32_t> syncSamples_;  // sorted, unique, in range
  std::vector<ChunkIndex> chunkIndex_;
  std::vector<std::uint64_t> chunkOffsets_;
  // Only for media with display offsets.
  mutable LazyOrder displayOrder_;
};

}  // namespace media
