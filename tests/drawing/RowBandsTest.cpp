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
  std::int32_t align = 1;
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
    std::set<int> bandsSeen;
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    bands.Run(c.rows, c.align, [&](int band, std::int32_t first, std::int32_t end) {
      {
        std::lock_guard lock(mutex);
        calls.emplace_back(first, end);
        threads.insert(std::this_thread::get_id());
        bandsSeen.insert(band);
      }
      // Each band starts on a step; only the last may end off one.
      if (end != c.rows) {
        EXPECT_EQ(end % c.align, 0);
      }
      EXPECT_EQ(first % c.align, 0);
      for (std::int32_t y = first; y < end; ++y) seen[static_cast<std::size_t>(y)].fetch_add(1);
    });
    for (std::int32_t y = 0; y < c.rows; ++y) ASSERT_EQ(seen[static_cast<std::size_t>(y)].load(), 1) << "row " << y;
    const std::size_t expected = static_cast<std::size_t>(RowBands::BandsFor(c.rows, c.align, bands.Bands()));
    ASSERT_EQ(calls.size(), expected);
    ASSERT_EQ(threads.size(), expected);
    ASSERT_EQ(bandsSeen.size(), expected);
    if (expected > 0) {
      ASSERT_EQ(*bandsSeen.rbegin(), static_cast<int>(expected) - 1);
    }
    for (const auto& [first, end] : calls) ASSERT_LT(first, end);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, RowBandsCases,
                         ::testing::Values(BandCase{1, 480}, BandCase{0, 7}, BandCase{5, 480}, BandCase{8, 1080},
                                           BandCase{3, 2}, BandCase{4, 4}, BandCase{4, 0}, BandCase{6, 13},
                                           BandCase{4, 7, 2}, BandCase{8, 1080, 2}, BandCase{5, 9, 4}));

TEST(RowBands, BandsDifferByOneStepAtMostAndTile) {
  for (std::int32_t align : {1, 2, 4}) {
    for (int asked : {1, 2, 3, 5, 8}) {
      for (std::int32_t rows : {1, 7, 480, 1081}) {
        const int count = RowBands::BandsFor(rows, align, asked);
        ASSERT_GE(count, 1);
        ASSERT_LE(count, asked);
        const std::int32_t steps = (rows + align - 1) / align;
        std::int32_t next = 0;
        for (int band = 0; band < count; ++band) {
          std::int32_t first = -1, end = -1;
          RowBands::BandOf(rows, align, count, band, first, end);
          EXPECT_EQ(first, next) << count << " bands of " << rows << ", band " << band;
          EXPECT_LT(first, end);
          const std::int32_t bandSteps = (end - first + align - 1) / align;
          EXPECT_GE(bandSteps, steps / count);
          EXPECT_LE(bandSteps, steps / count + 1);
          next = end;
        }
        EXPECT_EQ(next, rows) << count << " bands of " << rows << " in steps of " << align;
      }
    }
  }
  EXPECT_EQ(RowBands::BandsFor(0, 1, 4), 0);
  EXPECT_EQ(RowBands::BandsFor(3, 2, 8), 2);
}

}  // namespace
