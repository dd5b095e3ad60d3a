// The byte reorders the frame path relies on, against the ffmpeg command's
// own conversions of the same full-size picture: the rendering path's 8-bit
// ARGB world into a bottom-up BGRA frame, BGRA back to ARGB, and packed
// RGB to BGRA. The picture is random bytes, so every component position
// and alpha value is exercised, and 1921 x 1081 leaves a tail on every row.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/pixmill/Pixmill.h"

namespace {

constexpr int kWidth = 1921;
constexpr int kHeight = 1081;

class PixmillPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    char pattern[] = "/tmp/pixmill-peer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // ffmpeg's conversion of `picture` from one of its pixel formats to
  // another, with extra filters; empty when ffmpeg fails.
  std::vector<std::uint8_t> Ffmpeg(const std::vector<std::uint8_t>& picture, const char* from, const char* to,
                                   const std::string& filters = "") {
    const std::string in = dir_ + "/in.raw", out = dir_ + "/out.raw";
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
    const std::string command = "ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt " + std::string(from) + " -s " +
                                std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -i '" + in + "' " +
                                (filters.empty() ? "" : "-vf " + filters + " ") + "-f rawvideo -pix_fmt " + to +
                                " '" + out + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream result(out, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(result), {});
  }

  static std::vector<std::uint8_t> RandomPicture(int bytesPerPixel) {
    std::mt19937 random(static_cast<unsigned>(bytesPerPixel));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth) * kHeight * static_cast<std::size_t>(bytesPerPixel));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
  }

  std::string dir_;
};

// The rendering path: the world's A R G B rows become the host's bottom-up
// frame, top row written last in memory. ffmpeg's vertically flipped BGRA
// is that frame's memory.
TEST_F(PixmillPeer, ArgbWorldIntoBottomUpBgraFrame) {
  const auto world = RandomPicture(4);
  const auto peer = Ffmpeg(world, "argb", "bgra", "vflip");
  ASSERT_EQ(peer.size(), world.size());
  std::vector<std::uint8_t> frame(world.size());
  const std::int32_t rowBytes = 4 * kWidth;
  ASSERT_EQ(PX_Convert(world.data(), rowBytes, kPX_BGRA_4444_8u, frame.data() + (kHeight - 1) * rowBytes, -rowBytes,
                       kPX_ARGB_4444_8u, kWidth, kHeight, 1),
            kPX_Success);
  EXPECT_TRUE(frame == peer);
}

TEST_F(PixmillPeer, BgraToArgbAndPackedRgbToBgra) {
  const auto bgra = RandomPicture(4);
  const auto argb = Ffmpeg(bgra, "bgra", "argb");
  ASSERT_EQ(argb.size(), bgra.size());
  std::vector<std::uint8_t> ours(bgra.size());
  ASSERT_EQ(PX_Convert(bgra.data(), 4 * kWidth, kPX_BGRA_4444_8u, ours.data(), 4 * kWidth, kPX_ARGB_4444_8u, kWidth,
                       kHeight, 1),
            kPX_Success);
  EXPECT_TRUE(ours == argb);

  const auto rgb = RandomPicture(3);
  const auto peer = Ffmpeg(rgb, "rgb24", "bgra");
  ASSERT_EQ(peer.size(), bgra.size());
  std::vector<std::uint8_t> converted(bgra.size());
  ASSERT_EQ(PX_ConvertRGB_444_8uToBGRA_4444_8u(rgb.data(), 3 * kWidth, converted.data(), 4 * kWidth, kWidth, kHeight),
            kPX_Success);
  EXPECT_TRUE(converted == peer);
}

}  // namespace
