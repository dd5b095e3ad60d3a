#include "platform/pixmill/RowThreads.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pixmill {
namespace {

constexpr int kMaxBands = 4;
constexpr std::int64_t kBytesPerBand = std::int64_t{2} << 20;

// The threads, made on the first large picture and kept for the process:
// the platform library is loaded once and never unloaded, and a pool torn
// down by static destructors could still be in use by a host thread.
class Pool {
 public:
  static Pool& Instance() {
    static Pool* pool = new Pool();
    return *pool;
  }

  // One picture at a time; false when another caller has the threads.
  bool Run(std::int32_t rows, int bands, const std::function<void(std::int32_t, std::int32_t)>& work) {
    std::unique_lock turn(turn_, std::try_to_lock);
    if (!turn.owns_lock()) return false;
    bands = std::min(bands, static_cast<int>(workers_.size()) + 1);
    if (bands <= 1) return false;
    {
      std::lock_guard lock(mutex_);
      work_ = &work;
      rows_ = rows;
      bands_ = bands;
      pending_ = bands - 1;
      ++generation_;
    }
    started_.notify_all();
    std::int32_t first = 0;
    std::int32_t end = 0;
    Band(rows, bands, 0, first, end);
    work(first, end);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return pending_ == 0; });
    work_ = nullptr;
    return true;
  }

 private:
  Pool() {
    const int threads = std::min<int>(kMaxBands, static_cast<int>(std::thread::hardware_concurrency())) - 1;
    for (int band = 1; band <= threads; ++band) {
      try {
        workers_.emplace_back([this, band] { Serve(band); });
      } catch (const std::system_error&) {
        break;
      }
    }
    // Never joined: the pool lives as long as the process.
    for (std::thread& worker : workers_) worker.detach();
  }

  static void Band(std::int32_t rows, int bands, int band, std::int32_t& first, std::int32_t& end) {
    const std::int32_t base = rows / bands;
    const std::int32_t extra = rows % bands;
    first = band * base + std::min<std::int32_t>(band, extra);
    end = first + base + (band < extra ? 1 : 0);
  }

  void Serve(int band) {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      started_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      if (band >= bands_) continue;
      const auto* work = work_;
      std::int32_t first = 0;
      std::int32_t end = 0;
      Band(rows_, bands_, band, first, end);
      lock.unlock();
      (*work)(first, end);
      lock.lock();
      if (--pending_ == 0) finished_.notify_one();
    }
  }

  std::mutex turn_;  // held by the caller whose picture the threads work on
  std::mutex mutex_;
  std::condition_variable started_;
  std::condition_variable finished_;
  const std::function<void(std::int32_t, std::int32_t)>* work_ = nullptr;
  std::int32_t rows_ = 0;
  int bands_ = 1;
  int pending_ = 0;
  std::uint64_t generation_ = 0;
  std::vector<std::thread> workers_;
};

}  // namespace

int RowBandsFor(std::int32_t rows, std::int64_t rowBytes) {
  if (rows <= 1 || rowBytes <= 0) return 1;
  const std::int64_t bands = rows * rowBytes / kBytesPerBand;
  return static_cast<int>(std::clamp<std::int64_t>(bands, 1, std::min<std::int64_t>(kMaxBands, rows)));
}

void ForRowBands(std::int32_t rows, int bands, const std::function<void(std::int32_t first, std::int32_t end)>& work) {
  if (rows <= 0) return;
  if (bands > 1 && rows >= bands && Pool::Instance().Run(rows, bands, work)) return;
  work(0, rows);
}

}  // namespace pixmill
