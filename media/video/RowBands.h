#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace media::video {

// A few threads kept for the life of a converter that each take one band of
// a picture's rows, so that a per-pixel pass over a large picture (a gamma
// table, a copy out of scratch) costs a fraction of a frame's time rather
// than all of it on the caller's thread. The caller works the first band
// itself and returns once every band is done; a pass never outlives Run.
class RowBands {
 public:
  // One band per thread, the caller's included; `bands` of 1 or less starts
  // no thread and runs everything on the caller.
  explicit RowBands(int bands);
  ~RowBands();
  RowBands(const RowBands&) = delete;
  RowBands& operator=(const RowBands&) = delete;

  int Bands() const { return static_cast<int>(workers_.size()) + 1; }

  using Work = std::function<void(int band, std::int32_t firstRow, std::int32_t endRow)>;
  // Calls `work` on consecutive bands that together cover [0, rows), each
  // row in exactly one band, each band starting on a multiple of `align`
  // rows, and waits for all of them. Band 0 runs on the caller; a band
  // number is never on two threads at once. Fewer bands run when the rows
  // do not fill them all. Not reentrant: one caller at a time.
  void Run(std::int32_t rows, std::int32_t align, const Work& work);

  // The bands a pass of `rows` in steps of `align` runs in, at most `bands`.
  static int BandsFor(std::int32_t rows, std::int32_t align, int bands);
  // Rows of band `band` of `bands` over `rows`: whole steps of `align` rows
  // (the last band ends at `rows`), the first bands taking one step more
  // where the steps do not divide evenly.
  static void BandOf(std::int32_t rows, std::int32_t align, int bands, int band, std::int32_t& first,
                     std::int32_t& end);

 private:
  void Serve(int band);

  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  const Work* work_ = nullptr;
  std::int32_t rows_ = 0;
  std::int32_t align_ = 1;
  // Read by the workers under the lock: workers_ itself is still growing
  // while the first of them start.
  int bands_ = 1;
  std::uint64_t generation_ = 0;
  int pending_ = 0;
  bool quit_ = false;
  std::vector<std::thread> workers_;  // last: started once the rest exists
};

}  // namespace media::video
