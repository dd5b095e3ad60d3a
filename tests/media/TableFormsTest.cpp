// The less common forms of the tables and descriptions, each read back and
// checked against what ffprobe reads from the same file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "media/movie/Descriptions.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

struct Packet {
  std::uint64_t pos = 0;
  std::uint32_t size = 0;
};

std::vector<Packet> FfprobePackets(const std::string& path) {
  std::istringstream lines(RunCommand("ffprobe -v error -select_streams v:0 -show_entries packet=pos,size -of csv=p=0 '" +
                               path + "'"));
  std::vector<Packet> packets;
  std::string line;
  while (std::getline(lines, line)) {
    Packet packet;
    const auto comma = line.find(',');
    if (comma == std::string::npos) continue;
    // csv prints the fields in the order ffprobe keeps them: size, then pos.
    packet.size = static_cast<std::uint32_t>(std::stoul(line.substr(0, comma)));
    packet.pos = std::stoull(line.substr(comma + 1));
    packets.push_back(packet);
  }
  return packets;
}

TEST(TableForms, LargeOffsetsAndCompactSizesReadLikeTheirCommonForms) {
  for (const bool large : {false, true}) {
    for (const bool compact : {false, true}) {
      SCOPED_TRACE(std::string(large ? "co64" : "stco") + " + " + (compact ? "stz2" : "stsz"));
      MovieSpec spec;
      spec.frames = 7;
      spec.frameSize = 333;
      spec.largeOffsets = large;
      spec.compactSizes = compact;
      const std::string path = WriteScratch(std::string("forms-") + (large ? "co64" : "stco") + "-" +
                                                (compact ? "stz2" : "stsz") + ".mov",
                                            MakeMovie(spec));
      std::unique_ptr<Movie> movie;
      ASSERT_EQ(OpenMovie(path, 0, movie), err::kNone);
      ASSERT_EQ(movie->TrackCount(), 1);
      const Media& media = movie->IndTrack(1)->media;
      ASSERT_EQ(media.SampleCount(), spec.frames);

      const std::vector<Packet> packets = FfprobePackets(path);
      ASSERT_EQ(packets.size(), spec.frames) << "ffprobe reads the file differently";
      for (std::uint32_t n = 1; n <= spec.frames; ++n) {
        SampleEntry sample;
        ASSERT_TRUE(media.samples.SampleAt(n, sample));
        EXPECT_EQ(sample.size, packets[n - 1].size) << n;
        EXPECT_EQ(sample.offset, packets[n - 1].pos) << n;
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(media.ReadSample(sample, bytes), err::kNone);
        ASSERT_EQ(bytes.size(), spec.frameSize);
        EXPECT_EQ(bytes.front(), static_cast<std::uint8_t>(n));  // the maker fills sample n with n
        EXPECT_EQ(bytes.back(), static_cast<std::uint8_t>(n));
      }
    }
  }
}

TEST(TableForms, FieldGammaAndColourExtensionsComeAsStored) {
  const std::string path = std::string(REELWICK_MEDIA_SCRATCH) + "/forms-extensions.mov";
  std::filesystem::create_directories(REELWICK_MEDIA_SCRATCH);
  const std::string make =
      "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -t 0.12 -c:v prores_ks -profile:v 0 "
      "-flags +ildct -top 1 -field_order tt -color_primaries bt709 -color_trc bt709 -colorspace bt709 "
      "-movflags +write_colr+write_gama '" + path + "'";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;

  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(path, 0, movie), err::kNone);
  const Media& media = movie->IndTrack(1)->media;
  ASSERT_FALSE(media.descriptions.empty());
  const std::vector<std::uint8_t>& stored = media.descriptions.front();
  const std::uint32_t vide = FourCC("vide");

  std::span<const std::uint8_t> fiel, gama, colr;
  ASSERT_TRUE(FindDescriptionExtension(vide, stored, FourCC("fiel"), 1, fiel));
  ASSERT_TRUE(FindDescriptionExtension(vide, stored, FourCC("gama"), 1, gama));
  ASSERT_TRUE(FindDescriptionExtension(vide, stored, FourCC("colr"), 1, colr));
  EXPECT_FALSE(FindDescriptionExtension(vide, stored, FourCC("fiel"), 2, fiel)) << "only one 'fiel' is there";

  // ffprobe reads the field order from the same 'fiel': two fields, the
  // top one first (ordering 1).
  const std::string probe = RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=field_order "
                                       "-of default=nw=1 '" + path + "'");
  EXPECT_NE(probe.find("field_order=tt"), std::string::npos) << probe;
  ASSERT_TRUE(FindDescriptionExtension(vide, stored, FourCC("fiel"), 1, fiel));
  ASSERT_EQ(fiel.size(), 2u);
  EXPECT_EQ(fiel[0], 2);
  EXPECT_EQ(fiel[1], 1);
  // BT.709 primaries, transfer and matrix as ffmpeg was asked to record
  // them (code 1 each); ffprobe reports ProRes colours from the picture's
  // own header instead, so the stored box is the reference here.
  ASSERT_EQ(colr.size(), 10u);
  const std::vector<std::uint8_t> nclc = {'n', 'c', 'l', 'c', 0, 1, 0, 1, 0, 1};
  EXPECT_EQ(std::vector<std::uint8_t>(colr.begin(), colr.end()), nclc);
  // The gamma stays big-endian 16.16, as stored: 1.961 here.
  ASSERT_EQ(gama.size(), 4u);
  const std::uint32_t gamma = (std::uint32_t{gama[0]} << 24) | (gama[1] << 16) | (gama[2] << 8) | gama[3];
  EXPECT_NEAR(gamma / 65536.0, 1.961, 0.001);
}

}  // namespace
}  // namespace media::test
