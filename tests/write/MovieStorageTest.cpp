#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <fstream>

#include "media/movie/Movie.h"
#include "media/write/MovieBoxWriter.h"
#include "media/write/MovieEditing.h"
#include "media/write/MovieStorage.h"
#include "media/write/SourceBoxes.h"
#include "media/write/WriteSteps.h"
#include "tests/write/WriteSupport.h"

namespace reelwick::writetest {
namespace {

using media::FourCC;

struct TopBox {
  std::string type;
  std::size_t offset = 0;
  std::size_t size = 0;
};

// The top-level boxes of a file's bytes, up to the first that is not whole.
std::vector<TopBox> TopBoxes(const std::vector<std::uint8_t>& bytes) {
  std::vector<TopBox> boxes;
  for (std::size_t at = 0; at + 8 <= bytes.size();) {
    auto bigEndian = [&](std::size_t from, std::size_t count) {
      std::uint64_t value = 0;
      for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes[from + i];
      return value;
    };
    std::uint64_t size = bigEndian(at, 4);
    std::size_t header = 8;
    if (size == 1 && at + 16 <= bytes.size()) {  // a 64-bit size follows the type
      size = bigEndian(at + 8, 8);
      header = 16;
    }
    if (size < header || size > bytes.size() - at) break;
    boxes.push_back({std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(at + 8)),
                     at, static_cast<std::size_t>(size)});
    at += static_cast<std::size_t>(size);
  }
  return boxes;
}

class SaveEveryFixture : public ::testing::TestWithParam<const char*> {};

// A saved movie reads back with the change and nothing else: its streams
// decode to the same frames in ffmpeg, and the engine reads what was saved.
TEST_P(SaveEveryFixture, KeepsEveryStreamAndAddsTheItem) {
  TempDir dir;
  const std::string path = dir.Copy(GetParam());
  const auto before = FrameMd5(path);
  ASSERT_FALSE(before.empty());
  auto movie = OpenMovie(path);
  ASSERT_TRUE(movie);
  movie->userData.Add(FourCC("wrtr"), Text("saved once"));
  ASSERT_EQ(Save(*movie, path), media::err::kNone);
  EXPECT_EQ(ImageOf(*movie), MovieImage(path));
  auto reread = OpenMovie(path);
  ASSERT_TRUE(reread);
  const auto* item = reread->userData.Find(FourCC("wrtr"), 1);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->data, Text("saved once"));
  EXPECT_EQ(FrameMd5(path), before);
  // The saved movie still reads samples from its (grown) file.
  for (const auto& track : movie->tracks) {
    if (track->media.SampleCount() == 0) continue;
    media::SampleEntry last;
    ASSERT_TRUE(track->media.samples.SampleAt(track->media.SampleCount(), last));
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(track->media.ReadSample(last, bytes), media::err::kNone);
  }
}

// What the model does not hold survives a save: times, media headers,
// sample groups and every other box the writer would not make.
TEST_P(SaveEveryFixture, KeepsTheBoxesTheModelDoesNotHold) {
  TempDir dir;
  const std::string path = dir.Copy(GetParam());
  auto movie = OpenMovie(path);
  ASSERT_TRUE(movie);
  media::SourceBoxes before, after;
  ASSERT_EQ(media::ReadSourceBoxes(*movie->file, before), media::err::kNone);
  movie->userData.Add(FourCC("wrtr"), Text("kept"));
  ASSERT_EQ(Save(*movie, path), media::err::kNone);
  ASSERT_EQ(media::ReadSourceBoxes(*movie->file, after), media::err::kNone);
  EXPECT_EQ(after.moov, before.moov);
  EXPECT_EQ(after.movieTimes.creation, before.movieTimes.creation);
  ASSERT_EQ(after.tracks.size(), before.tracks.size());
  for (const auto& [id, track] : before.tracks) {
    const auto& saved = after.tracks.at(id);
    EXPECT_EQ(saved.trak, track.trak) << id;
    EXPECT_EQ(saved.mdia, track.mdia) << id;
    EXPECT_EQ(saved.minf, track.minf) << id;
    EXPECT_EQ(saved.stbl, track.stbl) << id;
    EXPECT_EQ(saved.mediaHeader, track.mediaHeader) << id;
    EXPECT_EQ(saved.dataHandler, track.dataHandler) << id;
    EXPECT_EQ(saved.trackTimes.modification, track.trackTimes.modification) << id;
    EXPECT_EQ(saved.mediaTimes.creation, track.mediaTimes.creation) << id;
  }
  EXPECT_EQ(Probe(path, "format_tags"), Probe(Fixture(GetParam()), "format_tags"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SaveEveryFixture,
                         ::testing::Values("dv_pal.mov", "prores_hq.mov", "h264_bframes.mp4", "mobile.3gp",
                                           "aac_stereo.m4a", "two_sound_tracks.mov", "timecode_df.mov",
                                           "pcm_5_1.mov"));

// Saving again and again reuses the space older movie boxes left, so the
// file does not grow with every save.
TEST(MovieStorage, RepeatedSavesReuseFreedSpace) {
  TempDir dir;
  const std::string path = dir.Copy("prores_hq.mov");
  auto movie = OpenMovie(path);
  ASSERT_TRUE(movie);
  std::vector<std::uintmax_t> sizes;
  for (int i = 0; i < 6; ++i) {
    while (movie->userData.Remove(FourCC("wrtr"), 1) == media::err::kNone) {
    }
    movie->userData.Add(FourCC("wrtr"), Text("save " + std::to_string(i % 2)));
    ASSERT_EQ(Save(*movie, path), media::err::kNone) << i;
    sizes.push_back(std::filesystem::file_size(path));
    auto reread = OpenMovie(path);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->userData.Find(FourCC("wrtr"), 1)->data, Text("save " + std::to_string(i % 2)));
  }
  EXPECT_EQ(sizes[5], sizes[1]);
  EXPECT_EQ(sizes[4], sizes[1]);
}

// A free box at the end of the file takes the new movie box when it holds
// it exactly or with room for another free box (8 bytes or more) after it;
// one that would leave fewer than 8 bytes cannot, and the box goes after
// it. Either way the file holds every box whole and the same samples.
TEST(MovieStorage, FreeSpaceIsUsedOnlyWhereTheRestIsABox) {
  TempDir dir;
  // The size of the movie box this save writes, from a save of a copy.
  std::size_t moovSize = 0;
  {
    const std::string path = dir.Copy("dv_pal.mov", "measure.mov");
    auto movie = OpenMovie(path);
    ASSERT_TRUE(movie);
    movie->userData.Add(FourCC("wrtr"), Text("into free space"));
    ASSERT_EQ(Save(*movie, path), media::err::kNone);
    const auto boxes = TopBoxes(ReadBytes(path));
    ASSERT_EQ(boxes.back().type, "moov");
    moovSize = boxes.back().size;
  }
  struct Case {
    std::size_t extra;  // free bytes past the movie box's size
    bool fits;
  };
  const Case cases[] = {{0, true}, {8, true}, {100, true}, {1, false}, {4, false}, {7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("a free box of the movie box's size + " + std::to_string(c.extra));
    const std::string path = dir.Copy("dv_pal.mov", "free.mov");
    const std::size_t originalSize = std::filesystem::file_size(path);
    {
      std::ofstream out(path, std::ios::binary | std::ios::app);
      const std::size_t size = moovSize + c.extra;
      const char head[8] = {static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                            static_cast<char>(size), 'f', 'r', 'e', 'e'};
      out.write(head, 8);
      out.write(std::string(size - 8, '\0').data(), static_cast<std::streamsize>(size - 8));
    }
    const std::size_t withFree = std::filesystem::file_size(path);
    auto movie = OpenMovie(path);
    ASSERT_TRUE(movie);
    movie->userData.Add(FourCC("wrtr"), Text("into free space"));
    ASSERT_EQ(Save(*movie, path), media::err::kNone);
    const auto saved = ReadBytes(path);
    const auto boxes = TopBoxes(saved);
    std::size_t covered = 0;
    for (const auto& box : boxes) covered += box.size;
    EXPECT_EQ(covered, saved.size()) << "the top-level boxes do not tile the file";
    const auto moov = std::find_if(boxes.begin(), boxes.end(), [](const TopBox& b) { return b.type == "moov"; });
    ASSERT_NE(moov, boxes.end());
    EXPECT_EQ(moov->size, moovSize);
    if (c.fits) {
      EXPECT_EQ(saved.size(), withFree);
      EXPECT_EQ(moov->offset, originalSize);
    } else {
      EXPECT_EQ(saved.size(), withFree + moovSize);
      EXPECT_EQ(moov->offset, withFree);
    }
    EXPECT_EQ(FrameMd5(path), FrameMd5(Fixture("dv_pal.mov")));
    auto reread = OpenMovie(path);
    ASSERT_TRUE(reread);
    EXPECT_NE(reread->userData.Find(FourCC("wrtr"), 1), nullptr);
  }
}

// Bytes after the last whole box that nothing refers to (what a save cut
// short leaves) are written over; the movie is found after them.
TEST(MovieStorage, SavesOverUnusedTrailingBytes) {
  TempDir dir;
  const std::string path = dir.Copy("dv_pal.mov");
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    const char junk[24] = {0, 0, 0x7f, 0x10, 'm', 'o', 'o', 'v', 1, 2, 3};
    out.write(junk, sizeof junk);
  }
  auto movie = OpenMovie(path);
  ASSERT_TRUE(movie);
  movie->userData.Add(FourCC("wrtr"), Text("after junk"));
  ASSERT_EQ(Save(*movie, path), media::err::kNone);
  auto reread = OpenMovie(path);
  ASSERT_TRUE(reread);
  EXPECT_NE(reread->userData.Find(FourCC("wrtr"), 1), nullptr);
  EXPECT_EQ(FrameMd5(path), FrameMd5(Fixture("dv_pal.mov")));
}

// A movie may only be saved into the file it reads its samples from.
TEST(MovieStorage, RefusesAMovieOfAnotherFile) {
  TempDir dir;
  const std::string a = dir.Copy("dv_pal.mov", "a.mov");
  const std::string b = dir.Copy("dv_pal.mov", "b.mov");
  auto movie = OpenMovie(a);
  ASSERT_TRUE(movie);
  const auto bytes = ReadBytes(b);
  EXPECT_EQ(Save(*movie, b), media::err::kParam);
  EXPECT_EQ(ReadBytes(b), bytes);
  std::unique_ptr<media::MovieStorage> storage;
  EXPECT_EQ(media::MovieStorage::Open(dir.Path("missing.mov"), storage), media::err::kFileNotFound);
}

// The two kinds of change a save makes: a user-data item only, and a new
// timecode track whose sample bytes go into the file with the movie.
enum class Change { kUserData, kTimecodeTrack, kSecondSave };

void MakeChange(media::Movie& movie, Change change) {
  if (change == Change::kTimecodeTrack) {
    media::Track* track = media::NewTrack(movie, 0, 0, 0);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(media::NewTrackMedia(*track, FourCC("tmcd"), movie.TimeScale()), media::err::kNone);
    std::vector<std::uint8_t> description(34, 0);
    description[0] = 0, description[3] = 34;
    description[4] = 't', description[5] = 'm', description[6] = 'c', description[7] = 'd';
    description[15] = 1;
    description[27] = 25, description[31] = 1, description[32] = 25;
    const std::uint8_t sample[4] = {0, 1, 0x5F, 0x90};
    std::int64_t at = -1;
    ASSERT_EQ(media::AddMediaSamples(track->media, sample, 4, 1, static_cast<std::uint32_t>(movie.Duration()),
                                     description, true, &at),
              media::err::kNone);
    ASSERT_EQ(media::InsertMediaIntoTrack(*track, 0, at, movie.Duration(), 0x10000), media::err::kNone);
  } else {
    movie.userData.Add(FourCC("wrtr"), Text("changed"));
  }
}

// The file a save of `change` starts from: for a third save, two saves
// before it, so that it finds the first one's freed box and writes into it.
void PrepareFile(const std::string& path, Change change) {
  if (change != Change::kSecondSave) return;
  auto first = OpenMovie(path);
  ASSERT_TRUE(first);
  first->userData.Add(FourCC("wrtr"), Text("first save, long enough to leave room"));
  ASSERT_EQ(Save(*first, path), media::err::kNone);
  first->userData.Remove(FourCC("wrtr"), 1);
  first->userData.Add(FourCC("wrtr"), Text("second save, a different length"));
  ASSERT_EQ(Save(*first, path), media::err::kNone);
}

void ChangeMovie(media::Movie& movie, Change change) {
  if (change == Change::kSecondSave) {
    movie.userData.Remove(FourCC("wrtr"), 1);
    movie.userData.Add(FourCC("wrtr"), Text("third"));
  } else {
    MakeChange(movie, change);
  }
}

class FaultAtEveryStep : public ::testing::TestWithParam<Change> {};

// Each write step of a save made to fail in turn: the save reports the
// failure and the file is left byte for byte as it was; once no step
// fails, the file holds the new movie.
TEST_P(FaultAtEveryStep, LeavesTheOldFileOrWritesTheNewMovie) {
  TempDir dir;
  int failed = 0;
  bool succeeded = false;
  for (std::int32_t step = 1; step <= 60 && !succeeded; ++step) {
    const std::string path = dir.Copy("dv_pal.mov", "fault.mov");
    ASSERT_NO_FATAL_FAILURE(PrepareFile(path, GetParam()));
    const auto original = ReadBytes(path);
    const auto oldImage = MovieImage(path);
    auto movie = OpenMovie(path);
    ASSERT_TRUE(movie);
    ASSERT_NO_FATAL_FAILURE(ChangeMovie(*movie, GetParam()));
    media::testing::FailWriteStep(step);
    media::Result result = Save(*movie, path);
    media::testing::ResetWriteSteps();
    if (result == media::err::kNone) {
      succeeded = true;
      EXPECT_EQ(MovieImage(path), ImageOf(*movie));
      EXPECT_EQ(FrameMd5(path), FrameMd5(Fixture("dv_pal.mov")));
    } else {
      ++failed;
      EXPECT_EQ(result, media::err::kIO) << "step " << step;
      EXPECT_EQ(MovieImage(path), oldImage) << "step " << step;
      EXPECT_EQ(ReadBytes(path), original) << "step " << step;
    }
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GE(failed, 3);
}

INSTANTIATE_TEST_SUITE_P(Changes, FaultAtEveryStep,
                         ::testing::Values(Change::kUserData, Change::kTimecodeTrack, Change::kSecondSave),
                         [](const ::testing::TestParamInfo<Change>& which) {
                           return which.param == Change::kUserData        ? std::string("UserDataItem")
                                  : which.param == Change::kTimecodeTrack ? std::string("TimecodeTrack")
                                                                         : std::string("IntoFreedSpace");
                         });

class SaveOrder : public ::testing::TestWithParam<Change> {};

// The file as it is before each write step of a save: the old movie box
// may be given up (its type made 'free') only once the new one is whole in
// the file and flushed, so the step right before that is a flush, which
// changes no byte, and by then the new box is in place. A crash between
// the two then finds one movie box or the other on disk, never neither.
TEST_P(SaveOrder, NewMovieBoxIsWholeAndFlushedBeforeTheOldIsGivenUp) {
  TempDir dir;
  const std::string path = dir.Copy("dv_pal.mov", "order.mov");
  ASSERT_NO_FATAL_FAILURE(PrepareFile(path, GetParam()));
  const auto original = ReadBytes(path);
  std::vector<std::size_t> oldMovies;
  for (const auto& box : TopBoxes(original)) {
    if (box.type == "moov") oldMovies.push_back(box.offset);
  }
  ASSERT_FALSE(oldMovies.empty());
  auto movie = OpenMovie(path);
  ASSERT_TRUE(movie);
  ASSERT_NO_FATAL_FAILURE(ChangeMovie(*movie, GetParam()));

  std::vector<std::vector<std::uint8_t>> before;  // before[k]: the file before step k + 1
  media::testing::SetWriteStepHook([&](std::int32_t) { before.push_back(ReadBytes(path)); });
  const media::Result result = Save(*movie, path);
  media::testing::SetWriteStepHook(nullptr);
  ASSERT_EQ(result, media::err::kNone);
  const auto saved = ReadBytes(path);
  before.push_back(saved);

  // Where the saved file's movie box is, and the first step after which an
  // old movie box no longer is one.
  const auto boxes = TopBoxes(saved);
  const auto newMovie = std::find_if(boxes.begin(), boxes.end(), [](const TopBox& b) { return b.type == "moov"; });
  ASSERT_NE(newMovie, boxes.end());
  auto stillMovie = [&](const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return bytes.size() >= offset + 8 && std::memcmp(&bytes[offset + 4], "moov", 4) == 0;
  };
  std::size_t givenUp = 0;  // 1-based step
  for (std::size_t k = 0; k + 1 < before.size() && givenUp == 0; ++k) {
    for (std::size_t offset : oldMovies) {
      if (offset != newMovie->offset && stillMovie(before[k], offset) && !stillMovie(before[k + 1], offset)) {
        givenUp = k + 1;
      }
    }
  }
  ASSERT_GE(givenUp, 2u) << "no old movie box was given up after a step of its own";
  const auto& atGivingUp = before[givenUp - 1];
  ASSERT_GE(atGivingUp.size(), newMovie->offset + newMovie->size);
  EXPECT_TRUE(std::equal(saved.begin() + static_cast<std::ptrdiff_t>(newMovie->offset),
                         saved.begin() + static_cast<std::ptrdiff_t>(newMovie->offset + newMovie->size),
                         atGivingUp.begin() + static_cast<std::ptrdiff_t>(newMovie->offset)))
      << "the new movie box is not whole before step " << givenUp;
  EXPECT_EQ(before[givenUp - 2], atGivingUp) << "step " << givenUp - 1 << ", right before the old box is given up, "
                                             << "changed bytes: it is not the flush of the new box";
}

INSTANTIATE_TEST_SUITE_P(Changes, SaveOrder,
                         ::testing::Values(Change::kUserData, Change::kTimecodeTrack, Change::kSecondSave),
                         [](const ::testing::TestParamInfo<Change>& which) {
                           return which.param == Change::kUserData        ? std::string("UserDataItem")
                                  : which.param == Change::kTimecodeTrack ? std::string("TimecodeTrack")
                                                                         : std::string("IntoFreedSpace");
                         });

// A timecode track made by the edits is read back by ffprobe with its
// start, and every other stream is unchanged.
TEST(MovieEditing, TimecodeTrackReadsBackInFfprobe) {
  TempDir dir;
  const std::string path = dir.Copy("dv_pal.mov");
  auto movie = OpenMovie(path);
  ASSERT_TRUE(movie);
  MakeChange(*movie, Change::kTimecodeTrack);
  media::Track* timecode = movie->tracks.back().get();
  for (std::int32_t i = 1; i < movie->TrackCount(); ++i) {
    ASSERT_EQ(media::AddTrackReference(*movie->IndTrack(i), *timecode, FourCC("tmcd"), nullptr), media::err::kNone);
  }
  ASSERT_EQ(Save(*movie, path), media::err::kNone);
  // 0x15F90 = 90000 frames at 25 per second: one hour.
  EXPECT_EQ(Probe(path, "stream_tags=timecode", "v:0"), "01:00:00:00");
  EXPECT_EQ(FrameMd5(path), FrameMd5(Fixture("dv_pal.mov")));
}

// Cutting a segment out of the edits moves what followed forward in every
// track; the head and the tail cuts of a trim leave the middle.
TEST(MovieEditing, DeleteSegmentShortensEveryTrack) {
  auto movie = OpenMovie(Fixture("two_sound_tracks.mov"));
  ASSERT_TRUE(movie);
  ASSERT_EQ(movie->SetTimeScale(25), media::err::kNone);
  ASSERT_EQ(movie->Duration(), 25);
  ASSERT_EQ(media::DeleteMovieSegment(*movie, 0, 5), media::err::kNone);
  EXPECT_EQ(movie->Duration(), 20);
  ASSERT_EQ(media::DeleteMovieSegment(*movie, 10, 10), media::err::kNone);
  EXPECT_EQ(movie->Duration(), 10);
  for (const auto& track : movie->tracks) {
    EXPECT_EQ(track->Duration(), 10);
    // Track time 0 now shows what was at 0.2 s.
    EXPECT_EQ(track->TrackTimeToMediaTime(0), track->media.timeScale / 5);
  }
  // The kept edits survive a change of time scale.
  ASSERT_EQ(movie->SetTimeScale(600), media::err::kNone);
  EXPECT_EQ(movie->Duration(), 240);
  EXPECT_EQ(media::DeleteMovieSegment(*movie, -1, 5), media::err::kParam);
}

}  // namespace
}  // namespace reelwick::writetest

namespace reelwick::writetest {
namespace {

// Damaged movie boxes: whatever the engine still opens is saved to a file
// it opens again with the new item, or left byte for byte when the save
// refuses; nothing crashes.
TEST(MovieStorage, DamagedMovieBoxesSaveCleanlyOrNotAtAll) {
  TempDir dir;
  const auto original = ReadBytes(Fixture("timecode_df.mov"));
  // The movie box is the last top-level box ffmpeg wrote.
  std::size_t moov = 0;
  for (const auto& box : TopBoxes(original)) {
    if (box.type == "moov") moov = box.offset;
  }
  ASSERT_GT(moov, 0u);
  std::uint32_t seed = 20261231;
  int saved = 0, refused = 0;
  for (int round = 0; round < 60; ++round) {
    auto bytes = original;
    for (int flip = 0; flip < 3; ++flip) {
      seed = seed * 1664525u + 1013904223u;
      std::size_t at = moov + 8 + seed % (original.size() - moov - 8);
      seed = seed * 1664525u + 1013904223u;
      bytes[at] ^= static_cast<std::uint8_t>(1u << (seed % 8));
    }
    const std::string path = dir.Path("damaged.mov");
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto movie = OpenMovie(path);
    if (!movie) continue;
    movie->userData.Add(FourCC("wrtr"), Text("after damage"));
    if (Save(*movie, path) == media::err::kNone) {
      ++saved;
      auto reread = OpenMovie(path);
      ASSERT_TRUE(reread) << round;
      EXPECT_NE(reread->userData.Find(FourCC("wrtr"), 1), nullptr) << round;
      EXPECT_EQ(reread->TrackCount(), movie->TrackCount()) << round;
    } else {
      ++refused;
      EXPECT_EQ(ReadBytes(path), bytes) << round;
    }
  }
  EXPECT_GT(saved, 0);
}

}  // namespace
}  // namespace reelwick::writetest
