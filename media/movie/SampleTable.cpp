#include "media/movie/SampleTable.h"

#include <algorithm>
#include <limits>

namespace media {

namespace {
// First index in [0, count) for which `before(index)` is false; `before`
// must hold for a prefix only.
template <typename Before>
std::uint64_t PartitionPoint(std::uint64_t count, Before before) {
  std::uint64_t low = 0;
  std::uint64_t high = count;
  while (low < high) {
    std::uint64_t middle = low + (high - low) / 2;
    if (before(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}
}  // namespace

std::uint64_t SampleTable::KeepShownInOrder(const std::vector<TimeIndex>& times,
                                            const std::vector<OffsetRun>& offsets, std::uint64_t count,
                                            std::uint64_t keep) {
  // Samples shown out of decode order (B-pictures): a cut in decode order
  // can keep a picture shown after ones that were lost, so the track would
  // show the picture before the gap again in their place and never reach
  // the kept one. The table ends instead where the samples kept are the
  // first ones shown: every one of them shown before every one lost.
  bool anyOffset = false;
  for (const auto& run : offsets) anyOffset = anyOffset || (run.count != 0 && run.offset != 0);
  if (!anyOffset || keep == 0) return keep;
  std::vector<std::int64_t> shown(count, 0);
  std::uint64_t i = 0;
  for (const auto& run : times) {
    for (std::uint32_t j = 0; j < run.count && i < count; ++j, ++i) {
      shown[i] = run.firstTime + static_cast<std::int64_t>(j) * run.duration;
    }
  }
  i = 0;
  for (const auto& run : offsets) {
    for (std::uint32_t j = 0; j < run.count && i < count; ++j, ++i) shown[i] += run.offset;
  }
  // The earliest time shown among the samples after each place.
  std::vector<std::int64_t> laterFirst(count + 1, std::numeric_limits<std::int64_t>::max());
  for (std::uint64_t n = count; n > 0; --n) laterFirst[n - 1] = std::min(laterFirst[n], shown[n - 1]);
  std::int64_t latest = std::numeric_limits<std::int64_t>::min();
  std::uint64_t best = 0;
  for (std::uint64_t n = 0; n < keep; ++n) {
    latest = std::max(latest, shown[n]);
    if (latest < laterFirst[n + 1]) best = n + 1;
  }
  return best;
}

Result SampleTable::Build(Tables tables, std::uint32_t descriptionCount, std::uint64_t dataLimit,
                          SampleTable& out) {
  out = SampleTable{};
  std::uint64_t count = tables.sampleCount;
  if (tables.constantSize == 0 && tables.sizes.size() != count) return err::kInvalidMedia;

  // Time runs: the samples they cover bound the table.
  std::uint64_t covered = 0;
  std::int64_t time = 0;
  for (const auto& run : tables.times) {
    if (run.count == 0 || covered >= count) continue;
    std::uint32_t used = static_cast<std::uint32_t>(std::min<std::uint64_t>(run.count, count - covered));
    out.timeIndex_.push_back({covered, time, used, run.duration});
    covered += used;
    time += static_cast<std::int64_t>(used) * run.duration;
  }
  count = std::min(count, covered);

  // Chunk runs: strictly increasing first chunks from 1, valid descriptions.
  const std::uint64_t chunkCount = tables.chunkOffsets.size();
  covered = 0;
  for (std::size_t i = 0; i < tables.chunks.size(); ++i) {
    const auto& run = tables.chunks[i];
    if (run.firstChunk == 0 || (i == 0 && run.firstChunk != 1)) return err::kInvalidMedia;
    if (i > 0 && run.firstChunk <= tables.chunks[i - 1].firstChunk) return err::kInvalidMedia;
    if (run.descriptionIndex == 0 || run.descriptionIndex > descriptionCount) return err::kInvalidMedia;
    if (run.firstChunk > chunkCount) break;
    std::uint64_t lastChunk =
        i + 1 < tables.chunks.size() ? std::min<std::uint64_t>(tables.chunks[i + 1].firstChunk - 1, chunkCount)
                                     : chunkCount;
    std::uint64_t chunksInRun = lastChunk - run.firstChunk + 1;
    if (run.samplesPerChunk == 0 || covered >= count) continue;
    out.chunkIndex_.push_back({run.firstChunk, run.samplesPerChunk, run.descriptionIndex, covered});
    covered += chunksInRun * run.samplesPerChunk;
  }
  count = std::min(count, covered);

  out.constantSize_ = tables.constantSize;
  if (tables.constantSize == 0) {
    out.sizeTotals_.resize(count + 1);
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
      out.sizeTotals_[i] = total;
      total += tables.sizes[i];
    }
    out.sizeTotals_[count] = total;
    tables.sizes = {};
  }
  out.chunkOffsets_ = std::move(tables.chunkOffsets);
  out.sampleCount_ = static_cast<std::uint32_t>(count);

  // A cut file: the table ends at the last sample whose bytes all lie in
  // the file, as a partly copied file plays what it has. A sample before it
  // whose bytes are not there (a size no file can hold, a chunk offset past
  // the end) stays in the table, so that asking for it fails instead of
  // every later sample being lost with it.
  if (dataLimit != 0) {
    const std::uint64_t declared = out.sampleCount_;
    std::uint64_t keep = 0;
    auto whole = [&](std::uint64_t offset, std::uint64_t bytes) {
      return offset <= dataLimit && bytes <= dataLimit - offset;
    };
    for (const auto& run : out.chunkIndex_) {
      if (run.firstSample >= declared) break;
      const ChunkIndex* nextRun = &run + 1;
      bool last = nextRun == out.chunkIndex_.data() + out.chunkIndex_.size();
      std::uint64_t runEnd = last ? declared : std::min(declared, nextRun->firstSample);
      for (std::uint64_t first = run.firstSample, chunk = run.firstChunk; first < runEnd;
           first += run.samplesPerChunk, ++chunk) {
        if (chunk > chunkCount) break;
        std::uint64_t inChunk = std::min<std::uint64_t>(run.samplesPerChunk, runEnd - first);
        std::uint64_t offset = out.chunkOffsets_[chunk - 1];
        auto bytesThrough = [&](std::uint64_t n) {  // bytes of the chunk's first n samples
          return out.constantSize_ != 0 ? n * out.constantSize_ : out.sizeTotals_[first + n] - out.sizeTotals_[first];
        };
        if (whole(offset, bytesThrough(inChunk))) {
          keep = first + inChunk;
          continue;
        }
        // Samples of a chunk lie one after another: those that end inside
        // the file are whole, even past one that does not (whose size runs
        // past the end while the next starts inside).
        for (std::uint64_t i = 0; i < inChunk; ++i) {
          const std::uint64_t at = offset + bytesThrough(i);
          const std::uint64_t size = bytesThrough(i + 1) - bytesThrough(i);
          if (bytesThrough(i) <= std::numeric_limits<std::uint64_t>::max() - offset && whole(at, size)) {
            keep = first + i + 1;
          }
        }
      }
    }
    if (keep < out.sampleCount_) keep = KeepShownInOrder(out.timeIndex_, tables.displayOffsets, declared, keep);
    if (keep < out.sampleCount_) {
      out.sampleCount_ = static_cast<std::uint32_t>(keep);
      out.dataCut_ = true;
      if (out.constantSize_ == 0) out.sizeTotals_.resize(keep + 1);
    }
  }
  count = out.sampleCount_;

  // Trim the run indices to the samples kept.
  while (!out.timeIndex_.empty() && out.timeIndex_.back().firstSample >= count) out.timeIndex_.pop_back();
  if (!out.timeIndex_.empty()) {
    auto& last = out.timeIndex_.back();
    last.count = static_cast<std::uint32_t>(std::min<std::uint64_t>(last.count, count - last.firstSample));
    out.totalDuration_ = last.firstTime + static_cast<std::int64_t>(last.count) * last.duration;
  }
  while (!out.chunkIndex_.empty() && out.chunkIndex_.back().firstSample >= count) out.chunkIndex_.pop_back();

  // Display offsets: samples past the table's runs show at their decode time.
  covered = 0;
  bool anyOffset = false;
  for (const auto& run : tables.displayOffsets) {
    if (run.count == 0 || covered >= count) continue;
    std::uint32_t used = static_cast<std::uint32_t>(std::min<std::uint64_t>(run.count, count - covered));
    out.offsetIndex_.push_back({covered, used, run.offset});
    anyOffset = anyOffset || run.offset != 0;
    covered += used;
  }
  if (!anyOffset) out.offsetIndex_.clear();

  // Where the samples kept stop being shown: a cut media's edits end there.
  out.displayEnd_ = out.totalDuration_;
  if (out.dataCut_ && !out.offsetIndex_.empty()) {
    out.displayEnd_ = 0;
    for (std::uint32_t n = 1; n <= count; ++n) {
      out.displayEnd_ = std::max(out.displayEnd_, out.DisplayTimeOf(n) + out.DurationOf(n));
    }
  }

  out.hasSyncTable_ = tables.hasSyncTable;
  if (tables.hasSyncTable) {
    auto& sync = tables.syncSamples;
    std::sort(sync.begin(), sync.end());
    sync.erase(std::unique(sync.begin(), sync.end()), sync.end());
    sync.erase(std::remove_if(sync.begin(), sync.end(), [count](std::uint32_t n) { return n == 0 || n > count; }),
               sync.end());
    out.syncSamples_ = std::move(sync);
  }
  return err::kNone;
}

std::uint32_t SampleTable::SyncSampleCount() const {
  return hasSyncTable_ ? static_cast<std::uint32_t>(syncSamples_.size()) : sampleCount_;
}

const SampleTable::ChunkIndex* SampleTable::ChunkRunOf(std::uint64_t sample) const {
  std::uint64_t at = PartitionPoint(chunkIndex_.size(), [&](std::uint64_t i) { return chunkIndex_[i].firstSample <= sample; });
  return at == 0 ? nullptr : &chunkIndex_[at - 1];
}

std::int64_t SampleTable::DecodeTimeOf(std::uint32_t number) const {
  if (number == 0 || number > sampleCount_) return -1;
  std::uint64_t sample = number - 1;
  std::uint64_t at = PartitionPoint(timeIndex_.size(), [&](std::uint64_t i) { return timeIndex_[i].firstSample <= sample; });
  const auto& run = timeIndex_[at - 1];
  return run.firstTime + static_cast<std::int64_t>(sample - run.firstSample) * run.duration;
}

std::uint32_t SampleTable::DurationOf(std::uint32_t number) const {
  if (number == 0 || number > sampleCount_) return 0;
  std::uint64_t sample = number - 1;
  std::uint64_t at = PartitionPoint(timeIndex_.size(), [&](std::uint64_t i) { return timeIndex_[i].firstSample <= sample; });
  return timeIndex_[at - 1].duration;
}

std::int32_t SampleTable::DisplayOffsetOf(std::uint32_t number) const {
  if (offsetIndex_.empty() || number == 0 || number > sampleCount_) return 0;
  std::uint64_t sample = number - 1;
  std::uint64_t at =
      PartitionPoint(offsetIndex_.size(), [&](std::uint64_t i) { return offsetIndex_[i].firstSample <= sample; });
  if (at == 0) return 0;
  const auto& run = offsetIndex_[at - 1];
  return sample < run.firstSample + run.count ? run.offset : 0;
}

bool SampleTable::IsSync(std::uint32_t number) const {
  if (number == 0 || number > sampleCount_) return false;
  return !hasSyncTable_ || std::binary_search(syncSamples_.begin(), syncSamples_.end(), number);
}

std::uint32_t SampleTable::NextSync(std::uint32_t number) const {
  if (number == 0) number = 1;
  if (number > sampleCount_) return 0;
  if (!hasSyncTable_) return number;
  auto it = std::lower_bound(syncSamples_.begin(), syncSamples_.end(), number);
  return it == syncSamples_.end() ? 0 : *it;
}

std::uint32_t SampleTable::PreviousSync(std::uint32_t number) const {
  if (number == 0) return 0;
  if (number > sampleCount_) number = sampleCount_;
  if (!hasSyncTable_) return number;
  auto it = std::upper_bound(syncSamples_.begin(), syncSamples_.end(), number);
  return it == syncSamples_.begin() ? 0 : *(it - 1);
}

bool SampleTable::SampleAt(std::uint32_t number, SampleEntry& out) const {
  if (number == 0 || number > sampleCount_) return false;
  std::uint64_t sample = number - 1;
  const ChunkIndex* run = ChunkRunOf(sample);
  if (!run) return false;
  std::uint64_t chunkInRun = (sample - run->firstSample) / run->samplesPerChunk;
  std::uint64_t chunk = run->firstChunk + chunkInRun;  // 1-based
  std::uint64_t firstInChunk = run->firstSample + chunkInRun * run->samplesPerChunk;
  out.number = number;
  out.chunk = static_cast<std::uint32_t>(chunk);
  out.descriptionIndex = run->descriptionIndex;
  if (constantSize_ != 0) {
    out.size = constantSize_;
    out.offset = chunkOffsets_[chunk - 1] + (sample - firstInChunk) * constantSize_;
  } else {
    out.size = static_cast<std::uint32_t>(sizeTotals_[sample + 1] - sizeTotals_[sample]);
    out.offset = chunkOffsets_[chunk - 1] + (sizeTotals_[sample] - sizeTotals_[firstInChunk]);
  }
  out.decodeTime = DecodeTimeOf(number);
  out.duration = DurationOf(number);
  out.displayOffset = DisplayOffsetOf(number);
  out.sync = IsSync(number);
  return true;
}

std::uint32_t SampleTable::SampleNumberAtTime(std::int64_t time) const {
  if (time < 0 || time >= totalDuration_) return 0;
  std::uint64_t at = PartitionPoint(timeIndex_.size(), [&](std::uint64_t i) {
    const auto& run = timeIndex_[i];
    return run.firstTime + static_cast<std::int64_t>(run.count) * run.duration <= time;
  });
  if (at >= timeIndex_.size()) return 0;
  const auto& run = timeIndex_[at];
  if (run.duration == 0 || time < run.firstTime) return 0;
  return static_cast<std::uint32_t>(run.firstSample + static_cast<std::uint64_t>(time - run.firstTime) / run.duration + 1);
}

bool SampleTable::SampleAtTime(std::int64_t time, SampleEntry& out) const {
  std::uint32_t number = SampleNumberAtTime(time);
  return number != 0 && SampleAt(number, out);
}

const std::vector<std::uint32_t>& SampleTable::DisplayOrder() const {
  LazyOrder& lazy = displayOrder_;
  if (lazy.built.load(std::memory_order_acquire)) return lazy.order;
  std::lock_guard<std::mutex> hold(lazy.lock);
  if (!lazy.built.load(std::memory_order_relaxed)) {
    std::vector<std::uint32_t>& order = lazy.order;
    order.clear();
    if (!offsetIndex_.empty()) {
      order.resize(sampleCount_);
      std::vector<std::int64_t> times(sampleCount_);
      for (std::uint32_t i = 0; i < sampleCount_; ++i) {
        order[i] = i + 1;
        times[i] = DisplayTimeOf(i + 1);
      }
      std::stable_sort(order.begin(), order.end(),
                       [&](std::uint32_t a, std::uint32_t b) { return times[a - 1] < times[b - 1]; });
    }
    lazy.built.store(true, std::memory_order_release);
  }
  return lazy.order;
}

std::uint64_t SampleTable::FirstDecodedFrom(std::int64_t time, bool strictlyAfter) const {
  auto before = [&](std::int64_t decoded) { return strictlyAfter ? decoded <= time : decoded < time; };
  // Decode times never fall, so the runs are searched by their last
  // sample's time and the sample inside the run found by division: a
  // step of a walk costs the runs' logarithm, not the samples'.
  const std::uint64_t at = PartitionPoint(timeIndex_.size(), [&](std::uint64_t i) {
    const TimeIndex& run = timeIndex_[i];
    return before(run.firstTime + static_cast<std::int64_t>(run.count - 1) * run.duration);
  });
  if (at >= timeIndex_.size()) return sampleCount_;
  const TimeIndex& run = timeIndex_[at];
  if (!before(run.firstTime) || run.duration == 0) return run.firstSample;
  const std::uint64_t past = static_cast<std::uint64_t>(time - run.firstTime);
  const std::uint64_t inRun = strictlyAfter ? past / run.duration + 1 : (past + run.duration - 1) / run.duration;
  return run.firstSample + inRun;
}

std::uint32_t SampleTable::NextDisplayedSample(std::int64_t time, bool orEqual) const {
  auto before = [&](std::int64_t shown) { return orEqual ? shown < time : shown <= time; };
  if (offsetIndex_.empty()) {
    const std::uint64_t at = FirstDecodedFrom(time, !orEqual);
    return at < sampleCount_ ? static_cast<std::uint32_t>(at + 1) : 0;
  }
  const std::vector<std::uint32_t>& order = DisplayOrder();
  std::uint64_t at = PartitionPoint(order.size(), [&](std::uint64_t i) { return before(DisplayTimeOf(order[i])); });
  return at < order.size() ? order[at] : 0;
}

std::uint32_t SampleTable::PreviousDisplayedSample(std::int64_t time, bool orEqual) const {
  auto atOrBefore = [&](std::int64_t shown) { return orEqual ? shown <= time : shown < time; };
  if (offsetIndex_.empty()) {
    // The samples decoded at or before the time (before it without
    // orEqual) come first: their count is the last one's number.
    return static_cast<std::uint32_t>(FirstDecodedFrom(time, orEqual));
  }
  const std::vector<std::uint32_t>& order = DisplayOrder();
  std::uint64_t at = PartitionPoint(order.size(), [&](std::uint64_t i) { return atOrBefore(DisplayTimeOf(order[i])); });
  return at == 0 ? 0 : order[at - 1];
}

std::int64_t SampleTable::DisplayDurationOf(std::uint32_t number) const {
  if (offsetIndex_.empty()) return DurationOf(number);
  std::int64_t shown = DisplayTimeOf(number);
  // The next sample in display order (ties are kept in decode order).
  const std::vector<std::uint32_t>& order = DisplayOrder();
  std::uint64_t at = PartitionPoint(order.size(), [&](std::uint64_t i) {
    std::int64_t t = DisplayTimeOf(order[i]);
    return t < shown || (t == shown && order[i] <= number);
  });
  if (at >= order.size()) return DurationOf(number);
  return DisplayTimeOf(order[at]) - shown;
}

bool SampleTable::DescriptionRunOf(std::uint32_t number, std::uint32_t& first, std::uint32_t& last) const {
  if (number == 0 || number > sampleCount_) return false;
  const ChunkIndex* run = ChunkRunOf(number - 1);
  if (run == nullptr) return false;
  const ChunkIndex* begin = chunkIndex_.data();
  const ChunkIndex* end = begin + chunkIndex_.size();
  const ChunkIndex* low = run;
  while (low != begin && (low - 1)->descriptionIndex == run->descriptionIndex) --low;
  const ChunkIndex* high = run + 1;
  while (high != end && high->descriptionIndex == run->descriptionIndex) ++high;
  first = static_cast<std::uint32_t>(low->firstSample + 1);
  last = high == end ? sampleCount_ : static_cast<std::uint32_t>(std::min<std::uint64_t>(high->firstSample, sampleCount_));
  return true;
}

}  // namespace media
