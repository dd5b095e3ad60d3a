#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "media/movie/Movie.h"
#include "media/write/WriteSteps.h"
#include "platform/vlt/Application.h"
#include "plugin/hostsdk/UserDataRecord.h"
#include "plugin/movie/UserDataReader.h"
#include "plugin/movie/UserDataWriter.h"
#include "plugin/quicktime/Movies.h"
#include "tests/write/WriteSupport.h"

namespace reelwick::writetest {
namespace {

using media::FourCC;

std::int32_t Write(Importer& importer, std::uint32_t type, std::vector<std::uint8_t> bytes) {
  host::UserDataRecord record{};
  record.object = importer.get();
  record.itemType = type;
  record.itemSize = static_cast<std::int32_t>(bytes.size());
  record.itemBuffer = bytes.data();
  return SelSetUserData(importer.get(), nullptr, &record);
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class UserDataWriter : public ::testing::TestWithParam<const char*> {};

// Writing an item twice leaves one item of that type, holding the second
// write's bytes unchanged; ffmpeg decodes the same frames as before, and the
// importer's movie is the saved copy with its old time scale.
TEST_P(UserDataWriter, SecondWriteReplacesTheFirst) {
  TempDir dir;
  const std::string path = dir.Copy(GetParam());
  const auto frames = FrameMd5(path);
  Importer importer(path);
  ASSERT_NE(importer->movie, nullptr);
  qt::SetMovieTimeScale(importer->movie, 25);
  ASSERT_EQ(Write(importer, FourCC("Fiel"), {0x02, 0x00, 0x01, 0x00, 0x00, 0x00}), 0);
  ASSERT_EQ(Write(importer, FourCC("Fiel"), {0x02, 0x00, 0x06, 0x00, 0x00, 0x00}), 0);
  EXPECT_EQ(qt::GetMovieTimeScale(importer->movie), 25);

  auto saved = OpenMovie(path);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->userData.Count(FourCC("Fiel")), 1);
  // The writer stores the host's bytes as they are.
  EXPECT_EQ(saved->userData.Find(FourCC("Fiel"), 1)->data, (std::vector<std::uint8_t>{2, 0, 6, 0, 0, 0}));
  EXPECT_EQ(FrameMd5(path), frames);
  EXPECT_FALSE(Probe(path, "format=format_name").empty());

  // The importer's own movie answers the reader.
  std::uint8_t buffer[6] = {};
  host::UserDataRecord read{};
  read.object = importer.get();
  read.itemType = FourCC("Fiel");
  read.itemSize = sizeof buffer;
  read.itemBuffer = buffer;
  ASSERT_EQ(SelGetUserData(importer.get(), nullptr, &read), 0);
  EXPECT_EQ(read.itemSize, 6);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UserDataWriter,
                         ::testing::Values("dv_pal.mov", "h264_bframes.mp4", "timecode_df.mov", "aac_stereo.m4a"));

// The editing application keeps its own metadata: the write answers 0 and
// the file keeps every byte.
TEST(UserDataWriterCases, EditorApplicationWritesNothing) {
  TempDir dir;
  const std::string path = dir.Copy("dv_pal.mov");
  const auto bytes = ReadBytes(path);
  Importer importer(path);
  const auto type = VLT::GetApplicationType();
  VLT::SetApplicationType(VLT::ApplicationType::Editor);
  const std::int32_t result = Write(importer, FourCC("wrtr"), Bytes("skipped"));
  VLT::SetApplicationType(type);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadBytes(path), bytes);
}

// A copy that cannot be opened answers 16 and changes nothing.
TEST(UserDataWriterCases, NoCopyAnswers16) {
  TempDir dir;
  const std::string path = dir.Copy("dv_pal.mov");
  Importer importer(path);
  importer->path = U16(dir.Path("missing.mov"));
  EXPECT_EQ(Write(importer, FourCC("wrtr"), Bytes("x")), 16);
  host::UserDataRecord negative{};
  negative.object = importer.get();
  negative.itemType = FourCC("wrtr");
  negative.itemSize = -1;
  EXPECT_EQ(SelSetUserData(importer.get(), nullptr, &negative), 4);
  std::vector<std::uint8_t> text = Bytes("not a movie at all");
  FILE* f = std::fopen(dir.Path("text.mov").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  importer->path = U16(dir.Path("text.mov"));
  EXPECT_EQ(Write(importer, FourCC("wrtr"), Bytes("x")), 16);
  EXPECT_EQ(ReadBytes(dir.Path("text.mov")), text);
}

// A file that cannot be written answers 2 and stays as it was, and the
// importer keeps its movie.
TEST(UserDataWriterCases, ReadOnlyFileAnswers2) {
  TempDir dir;
  const std::string path = dir.Copy("dv_pal.mov");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read, std::filesystem::perm_options::replace);
  if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "running with the right to write any file";
  const auto bytes = ReadBytes(path);
  Importer importer(path);
  const qt::Movie before = importer->movie;
  EXPECT_EQ(Write(importer, FourCC("wrtr"), Bytes("x")), 2);
  EXPECT_EQ(ReadBytes(path), bytes);
  EXPECT_EQ(importer->movie, before);
}

// A raw DV stream has no movie box to save into: the write answers 2 and
// the stream keeps every byte.
TEST(UserDataWriterCases, RawDVStreamIsNotWritten) {
  TempDir dir;
  const std::string path = dir.Copy("dv_pal.dv");
  const auto bytes = ReadBytes(path);
  Importer importer(path);
  ASSERT_NE(importer->movie, nullptr);
  EXPECT_EQ(Write(importer, FourCC("vd42"), std::vector<std::uint8_t>(12, 0)), 2);
  EXPECT_EQ(ReadBytes(path), bytes);
}

// Every write step of the save made to fail in turn: 2, the file byte for
// byte as it was and the importer still on its old movie; then success.
TEST(UserDataWriterCases, FailedWriteStepLeavesFileAndImporter) {
  TempDir dir;
  bool succeeded = false;
  int failures = 0;
  for (std::int32_t step = 1; step <= 40 && !succeeded; ++step) {
    const std::string path = dir.Copy("dv_pal.mov", "fault.mov");
    const auto bytes = ReadBytes(path);
    Importer importer(path);
    const qt::Movie before = importer->movie;
    media::testing::FailWriteStep(step);
    const std::int32_t result = Write(importer, FourCC("wrtr"), Bytes("fault test"));
    media::testing::ResetWriteSteps();
    if (result == 0) {
      succeeded = true;
      auto saved = OpenMovie(path);
      ASSERT_TRUE(saved);
      EXPECT_EQ(saved->userData.Count(FourCC("wrtr")), 1);
    } else {
      ++failures;
      EXPECT_EQ(result, 2) << "step " << step;
      EXPECT_EQ(ReadBytes(path), bytes) << "step " << step;
      EXPECT_EQ(importer->movie, before) << "step " << step;
      EXPECT_EQ(importer->movie->userData.Count(FourCC("wrtr")), 0);
    }
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GE(failures, 3);
}

}  // namespace
}  // namespace reelwick::writetest
