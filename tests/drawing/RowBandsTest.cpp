// The bands a converter splits its per-pixel passes into: every row of the
// picture in exactly one band, each band one call, whatever the counts.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "media/video/RowBands.h"

namespace {

using media::video::RowBands;

struct BandCase {
  int bands;
  std::int32_t rows;
};

class RowBandsCases : public ::testing::TestWithParam<BandCase> {};

TEST_P(RowBandsCases, EveryRowOnceInConsecutiveBands) {
  const BandCase c = GetParam();
  RowBands bands(c.bands);
  EXPECT_EQ(bands.Bands(), std::max(c.bands, 1));
  // Many passes, so that a band handed to a worker that has not yet seen
  // the one before, or a pass that returns early, shows.
  for (int pass = 0; pass < 50; ++pass) {
    std::vector<std::atomic<int>> seen(static_cast<std::size_t>(c.rows));
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    bands.Run(c.rows, [&](std::int32_t first, std::int32_t end) {
      {
        std::lock_guard lock(mutex);
        calls.emplace_back(first, end);
        threads.insert(std::this_thread::get_id());
      }
      for (std::int32_t y = first; y < end; ++y) seen[static_cast<std::size_t>(y)].fetch_add(1);
    });
    for (std::int32_t y = 0; y < c.rows; ++y) ASSERT_EQ(seen[static_cast<std::size_t>(y)].load(), 1) << "row " << y;
    const std::size_t expected = c.rows == 0 ? 0 : (c.rows < bands.Bands() ? 1 : bands.Bands());
    ASSERT_EQ(calls.size(), expected);
    ASSERT_EQ(threads.size(), expected);
    for (const auto& [first, end] : calls) ASSERT_LT(first, end);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, RowBandsCases,
                         ::testing::Values(BandCase{1, 480}, BandCase{0, 7}, BandCase{5, 480}, BandCase{8, 1080},
                                           BandCase{3, 2}, BandCase{4, 4}, BandCase{4, 0}, BandCase{6, 13}));

TEST(RowBands, BandsDifferByOneRowAtMostAndTile) {
  for (int count : {1, 2, 3, 5, 8}) {
    for (std::int32_t rows : {0, 1, 7, 480, 1081}) {
      std::int32_t next = 0;
      for (int band = 0; band < count; ++band) {
        std::int32_t first = -1, end = -1;
        RowBands::BandOf(rows, count, band, first, end);
        EXPECT_EQ(first, next) << count << " bands of " << rows << ", band " << band;
        EXPECT_GE(end - first, rows / count);
        EXPECT_LE(end - first, rows / count + 1);
        next = end;
      }
      EXPECT_EQ(next, rows) << count << " bands of " << rows;
    }
  }
}

}  // namespace
