/*
 * Splits a pass over rows into bands and works them in parallel, band 0 on the caller and the
 * others on waiting threads. Run publishes the pass under the mutex and raises generation_; each
 * Serve loop that has a band finds its rows with BandOf and counts pending_ down. Run returns once
 * that count is zero.
 */
#include "media/video/RowBands.h"

#include <algorithm>
#include <system_error>

namespace media::video {

RowBands::RowBands(int bands) {
  for (int band = 1; band < bands; ++band) {
    try {
      workers_.emplace_back([this, band] { Serve(band); });
    } catch (const std::system_error&) {
      break;  // fewer threads than asked: the bands are only wider
    }
  }
}

RowBands::~RowBands() {
  {
    // Set under the lock, so a worker between testing its condition and going to sleep cannot miss
    // the wake-up.
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  start_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

int RowBands::BandsFor(std::int32_t rows, std::int32_t align, int bands) {
  if (rows <= 0) return 0;
  align = std::max(align, 1);
  const std::int32_t steps = (rows + align - 1) / align;
  return static_cast<int>(std::min<std::int32_t>(std::max(bands, 1), steps));
}

void RowBands::BandOf(std::int32_t rows, std::int32_t align, int bands, int band, std::int32_t& first,
                      std::int32_t& end) {
  align = std::max(align, 1);
  const std::int32_t steps = (rows + align - 1) / align;
  const std::int32_t base = steps / bands;
  const std::int32_t extra = steps % bands;
  // With 10 rows, align 4 and 2 bands there are 3 steps: band 0 takes rows 0 to 8, band 1 the
  // rest, its end cut from 12 to 10.
  const std::int32_t firstStep = band * base + std::min<std::int32_t>(band, extra);
  const std::int32_t endStep = firstStep + base + (band < extra ? 1 : 0);
  first = std::min(firstStep * align, rows);
  end = std::min(endStep * align, rows);
}

void RowBands::Run(std::int32_t rows, std::int32_t align, const Work& work) {
  const int bands = BandsFor(rows, align, Bands());
  if (bands == 0) return;
  if (bands == 1) {
    work(0, 0, rows);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    work_ = &work;
    rows_ = rows;
    align_ = align;
    bands_ = bands;
    pending_ = bands - 1;
    ++generation_;
  }
  start_.notify_all();
  std::int32_t first = 0;
  std::int32_t end = 0;
  BandOf(rows, align, bands, 0, first, end);
  work(0, first, end);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return pending_ == 0; });
  work_ = nullptr;
}

void RowBands::Serve(int band) {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    start_.wait(lock, [&] { return quit_ || generation_ != seen; });
    if (quit_) return;
    seen = generation_;
    // A pass that needs fewer bands leaves this one out.
    if (band >= bands_) continue;
    const Work* work = work_;
    std::int32_t first = 0;
    std::int32_t end = 0;
    BandOf(rows_, align_, bands_, band, first, end);
    // Unlocked so the bands overlap; the pointer stays valid because Run waits for pending_ to
    // reach zero.
    lock.unlock();
    (*work)(band, first, end);
    lock.lock();
    if (--pending_ == 0) done_.notify_one();
  }
}

}  // namespace media::video
