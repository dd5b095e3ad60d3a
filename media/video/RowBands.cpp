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
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  start_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void RowBands::BandOf(std::int32_t rows, int bands, int band, std::int32_t& first, std::int32_t& end) {
  const std::int32_t base = rows / bands;
  const std::int32_t extra = rows % bands;
  first = band * base + std::min<std::int32_t>(band, extra);
  end = first + base + (band < extra ? 1 : 0);
}

void RowBands::Run(std::int32_t rows, const Work& work) {
  const int bands = Bands();
  if (bands == 1 || rows < bands) {
    if (rows > 0) work(0, rows);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    work_ = &work;
    rows_ = rows;
    bands_ = bands;
    pending_ = bands - 1;
    ++generation_;
  }
  start_.notify_all();
  std::int32_t first = 0;
  std::int32_t end = 0;
  BandOf(rows, bands, 0, first, end);
  work(first, end);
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
    const Work* work = work_;
    std::int32_t first = 0;
    std::int32_t end = 0;
    BandOf(rows_, bands_, band, first, end);
    lock.unlock();
    (*work)(first, end);
    lock.lock();
    if (--pending_ == 0) done_.notify_one();
  }
}

}  // namespace media::video
