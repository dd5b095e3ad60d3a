// Track time to media time through edit lists, the next interesting time
// with its flags, time-scale changes, track queries and geometry, on small
// movies made here and on the fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "media/movie/MovieSource.h"
#include "tests/media/JsonValue.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

// Lays out edits as the file stores them: a count, then three 32-bit words for each edit, its
// length in movie units, its media time and its 16.16 rate. The casts keep the bits, so the -1 of
// an empty edit is stored as 0xFFFFFFFF.
std::vector<std::uint8_t> EditEntries(std::initializer_list<std::array<std::int32_t, 3>> edits) {
  std::vector<std::uint8_t> out = U32(static_cast<std::uint32_t>(edits.size()));
  for (const auto& e : edits) {
    out = Cat({out, U32(static_cast<std::uint32_t>(e[0])), U32(static_cast<std::uint32_t>(e[1])),
               U32(static_cast<std::uint32_t>(e[2]))});
  }
  return out;
}

// A failed open is recorded here but does not stop the test, so callers check the pointer before
// they use it. Two movies open at once need different names, or the second would overwrite the
// first one's file.
std::unique_ptr<Movie> Open(const std::string& name, const MovieSpec& spec) {
  std::unique_ptr<Movie> movie;
  EXPECT_EQ(OpenMovie(WriteScratch(name, MakeMovie(spec)), 0, movie), err::kNone);
  return movie;
}

// 10 frames of 1/25 s in a 600 movie: 24 movie units a frame.
MovieSpec EditedSpec() {
  MovieSpec spec;
  // The edits start at 0, 48, 144 and 192, and the last ends at 240. Media times count in 1/25 s,
  // one unit a frame, so media time 2 is the third frame.
  spec.editEntries = EditEntries({{48, -1, 0x10000},  // empty
                                  {96, 2, 0x10000},   // frames 3..6
                                  {48, 5, 0},         // dwell on frame 6
                                  {48, 0, 0x20000}}); // frames 1..4 at double speed
  return spec;
}

struct Walk {
  std::int64_t time;
  std::int64_t duration;
};

// Collects what a search forward from 0 finds, one step at a time. Only the first call has the
// edge flag, so that something starting at 0 counts; on later calls the flag would find the same
// time again and never move on. A time of -1 ends the walk, and the limit of 1000 ends one that
// would not stop.
std::vector<Walk> WalkSamples(const Movie& movie, std::int16_t flags, std::span<const std::uint32_t> types = {}) {
  std::vector<Walk> out;
  std::int64_t time = 0, duration = 0;
  EXPECT_EQ(movie.NextInterestingTime(static_cast<std::int16_t>(flags | kNextTimeEdgeOK), types, 0, 0x10000, &time,
                                      &duration),
            err::kNone);
  while (time >= 0 && out.size() < 1000) {
    out.push_back({time, duration});
    EXPECT_EQ(movie.NextInterestingTime(flags, types, time, 0x10000, &time, &duration), err::kNone);
  }
  return out;
}

TEST(MovieTime, TrackTimeMapsThroughEmptyDwellAndFastEdits) {
  auto movie = Open("edits.mov", EditedSpec());
  ASSERT_TRUE(movie);
  const Track& track = *movie->IndTrack(1);
  EXPECT_EQ(track.Duration(), 240);
  EXPECT_EQ(movie->Duration(), 240);
  // A media time is the edit's media time plus the time into the edit * 25 / 600 * rate, rounded
  // down. At 71 that is 2 + 23 * 25 / 600 = 2, and at 72 it is 2 + 1 = 3. At 204, 12 units into
  // the double-speed edit, it is 12 * 25 * 2 / 600 = 1. An edit's end belongs to the next edit, so
  // 240, the end of the last, maps to nothing.
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {-1, -1}, {0, -1}, {47, -1}, {48, 2}, {71, 2}, {72, 3}, {143, 5}, {144, 5}, {191, 5},
      {192, 0}, {203, 0}, {204, 1}, {239, 3}, {240, -1}, {100000, -1}};
  for (const auto& [trackTime, mediaTime] : cases) {
    EXPECT_EQ(track.TrackTimeToMediaTime(trackTime), mediaTime) << "track time " << trackTime;
  }
}

TEST(MovieTime, WithoutAnEditListTheWholeMediaPlaysFromZero) {
  MovieSpec spec;
  auto movie = Open("plain.mov", spec);
  ASSERT_TRUE(movie);
  const Track& track = *movie->IndTrack(1);
  EXPECT_FALSE(track.hasEditList);
  EXPECT_EQ(track.Duration(), 240);
  EXPECT_EQ(track.TrackTimeToMediaTime(0), 0);
  EXPECT_EQ(track.TrackTimeToMediaTime(23), 0);
  EXPECT_EQ(track.TrackTimeToMediaTime(24), 1);
  EXPECT_EQ(track.TrackTimeToMediaTime(239), 9);
  EXPECT_EQ(track.TrackTimeToMediaTime(240), -1);
  // The whole media is one edit from 0 to 240, for the edit walks too.
  struct Case {
    std::int64_t from;
    bool edge, back;
    std::int64_t time;
  };
  // Only the start of an edit counts: 240 is the end and finds nothing even with the edge flag,
  // and 0 finds the edit in either direction only with the flag. Forward from -1 and backward from
  // 5 reach the start from outside it, so they need no flag.
  const Case cases[] = {{-1, false, false, 0}, {0, true, false, 0}, {0, false, false, -1}, {0, false, true, -1},
                        {0, true, true, 0},    {5, false, true, 0}, {240, true, false, -1}};
  for (const Case& c : cases) {
    std::int64_t time = 0, duration = 0;
    const auto flags = static_cast<std::int16_t>(kNextTimeTrackEdit | (c.edge ? kNextTimeEdgeOK : 0));
    ASSERT_EQ(movie->NextInterestingTime(flags, {}, c.from, c.back ? -0x10000 : 0x10000, &time, &duration),
              err::kNone);
    EXPECT_EQ(time, c.time) << c.from << " edge " << c.edge << " back " << c.back;
    EXPECT_EQ(duration, c.time < 0 ? 0 : 240) << c.from;
  }
}

TEST(MovieTime, NextSampleTimesFollowTheEdits) {
  auto movie = Open("edits-walk.mov", EditedSpec());
  ASSERT_TRUE(movie);
  auto walk = WalkSamples(*movie, kNextTimeMediaSample);
  // The empty edit gives nothing, so the walk starts at 48. Media time 5 is found at 120 and again
  // at 144 where the dwell begins, since a new edit shows its sample anew. The dwell lasts its
  // whole edit, 48, and at double speed a frame takes 12 units.
  const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {
      {48, 24}, {72, 24}, {96, 24}, {120, 24}, {144, 48}, {192, 12}, {204, 12}, {216, 12}, {228, 12}};
  ASSERT_EQ(walk.size(), expected.size());
  for (std::size_t i = 0; i < walk.size(); ++i) {
    EXPECT_EQ(walk[i].time, expected[i].first) << i;
    EXPECT_EQ(walk[i].duration, expected[i].second) << i;
  }
  // The step flag walks the same frames.
  auto steps = WalkSamples(*movie, kNextTimeStep);
  ASSERT_EQ(steps.size(), walk.size());
  for (std::size_t i = 0; i < walk.size(); ++i) EXPECT_EQ(steps[i].time, walk[i].time);
}

TEST(MovieTime, EdgeFlagDecidesWhetherATimeCountsForItself) {
  auto movie = Open("edge.mov", EditedSpec());
  ASSERT_TRUE(movie);
  std::int64_t time = 0, duration = 0;
  movie->NextInterestingTime(kNextTimeMediaSample | kNextTimeEdgeOK, {}, 72, 0x10000, &time, &duration);
  EXPECT_EQ(time, 72);
  movie->NextInterestingTime(kNextTimeMediaSample, {}, 72, 0x10000, &time, &duration);
  EXPECT_EQ(time, 96);
  movie->NextInterestingTime(kNextTimeMediaSample, {}, 73, 0x10000, &time, &duration);
  EXPECT_EQ(time, 96);
  movie->NextInterestingTime(kNextTimeMediaSample, {}, 228, 0x10000, &time, &duration);
  EXPECT_EQ(time, -1);
  EXPECT_EQ(duration, 0);
}

TEST(MovieTime, TrackEditsAndBackwardSearches) {
  auto movie = Open("edits-back.mov", EditedSpec());
  ASSERT_TRUE(movie);
  struct Case {
    std::int16_t flags;
    std::int64_t from;
    std::int32_t rate;
    std::int64_t time;
    std::int64_t duration;
  };
  // An empty edit counts as an edit, so 0 is found with the edge flag, but it holds no samples:
  // going back from 40 finds none. Backward from inside a span finds that span's own start, 100 to
  // 96. From a start exactly it finds the one before, 96 to 72, unless the edge flag lets the
  // start itself count.
  const Case cases[] = {
      {kNextTimeTrackEdit, 0, 0x10000, 48, 96},
      {kNextTimeTrackEdit | kNextTimeEdgeOK, 0, 0x10000, 0, 48},
      {kNextTimeTrackEdit, 48, 0x10000, 144, 48},
      {kNextTimeMediaEdit, 150, 0x10000, 192, 48},
      {kNextTimeTrackEdit, 192, 0x10000, -1, 0},
      {kNextTimeTrackEdit, 150, -0x10000, 144, 48},
      {kNextTimeMediaSample, 100, -0x10000, 96, 24},
      {kNextTimeMediaSample, 96, -0x10000, 72, 24},
      {kNextTimeMediaSample | kNextTimeEdgeOK, 96, -0x10000, 96, 24},
      {kNextTimeMediaSample, 160, -0x10000, 144, 48},
      {kNextTimeMediaSample, 40, -0x10000, -1, 0},
      {kNextTimeMediaSample, 100000, -0x10000, 228, 12},  // from past the end: the last frame
  };
  for (const auto& c : cases) {
    std::int64_t time = 0, duration = 0;
    EXPECT_EQ(movie->NextInterestingTime(c.flags, {}, c.from, c.rate, &time, &duration), err::kNone);
    EXPECT_EQ(time, c.time) << "flags " << c.flags << " from " << c.from << " rate " << c.rate;
    EXPECT_EQ(duration, c.duration) << "flags " << c.flags << " from " << c.from << " rate " << c.rate;
  }
  std::int64_t time = 0, duration = 0;
  EXPECT_EQ(movie->NextInterestingTime(0, {}, 0, 0x10000, &time, &duration), err::kParam);
}

TEST(MovieTime, SyncSamplesAreFoundInTrackTime) {
  MovieSpec spec;
  // Sample numbers count from 1, so these are the frames at media times 0, 4 and 8, and at 24
  // units a frame the walk finds 0, 96 and 192.
  spec.syncSamples = {1, 5, 9};
  auto movie = Open("sync.mov", spec);
  ASSERT_TRUE(movie);
  auto walk = WalkSamples(*movie, kNextTimeSyncSample);
  ASSERT_EQ(walk.size(), 3u);
  EXPECT_EQ(walk[0].time, 0);
  EXPECT_EQ(walk[1].time, 96);
  EXPECT_EQ(walk[2].time, 192);
  EXPECT_EQ(walk[1].duration, 24);
}

TEST(MovieTime, ReorderedSamplesAreWalkedInDisplayOrder) {
  MovieSpec spec;
  spec.frames = 5;
  spec.displayOffsets = {1, 3, 0, 0, 1};  // shown at 1, 4, 2, 3, 5
  // The first frame is shown at media time 1, so the edit starts there to bring it to track time
  // 0, and its 120 units cover five frames. In stored order the times would go back from the
  // second sample to the third.
  spec.editEntries = EditEntries({{120, 1, 0x10000}});
  auto movie = Open("reordered.mov", spec);
  ASSERT_TRUE(movie);
  auto walk = WalkSamples(*movie, kNextTimeMediaSample);
  ASSERT_EQ(walk.size(), 5u);
  for (std::size_t i = 0; i < walk.size(); ++i) {
    EXPECT_EQ(walk[i].time, static_cast<std::int64_t>(i) * 24) << i;
    EXPECT_EQ(walk[i].duration, 24) << i;
  }
}

TEST(MovieTime, ChangingTheTimeScaleConvertsEditsAndTimes) {
  auto movie = Open("rescale.mov", EditedSpec());
  ASSERT_TRUE(movie);
  movie->posterTime = 120;
  // Twice the scale doubles the times held in movie units: the empty edit now ends at 96 and the
  // dwell starts at 288. Media times stay as they are.
  ASSERT_EQ(movie->SetTimeScale(1200), err::kNone);
  EXPECT_EQ(movie->TimeScale(), 1200);
  EXPECT_EQ(movie->Duration(), 480);
  EXPECT_EQ(movie->posterTime, 240);
  const Track& track = *movie->IndTrack(1);
  EXPECT_EQ(track.TrackTimeToMediaTime(95), -1);
  EXPECT_EQ(track.TrackTimeToMediaTime(96), 2);
  EXPECT_EQ(track.TrackTimeToMediaTime(288), 5);
  // Back again: nothing drifts.
  ASSERT_EQ(movie->SetTimeScale(600), err::kNone);
  EXPECT_EQ(movie->Duration(), 240);
  EXPECT_EQ(movie->posterTime, 120);
  EXPECT_EQ(movie->SetTimeScale(0), err::kParam);
  // Scaling to 25 units a second (the scan's doubling case) keeps whole frames.
  ASSERT_EQ(movie->SetTimeScale(25), err::kNone);
  EXPECT_EQ(movie->Duration(), 10);
}

TEST(MovieTime, FirstVisualSamplesOfTheBFrameMovieAreEvenlySpaced) {
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(FixturePath("h264_bframes.mp4"), 0, movie), err::kNone);
  const std::uint32_t eyes[] = {kVisualMediaCharacteristic};
  auto walk = WalkSamples(*movie, kNextTimeStep, eyes);
  // ffprobe: 25 frames, pts 0, 512, ... at 1/12800 once the edit is applied;
  // 40 ms each in the 1000 movie scale.
  JsonValue probe;
  ASSERT_TRUE(ReadJsonFile(FixturePath("h264_bframes.mp4.ffprobe.json"), probe));
  std::vector<long long> pts;
  for (const auto& packet : probe["packets"].items) {
    if (packet["stream_index"].Int() == 0) pts.push_back(packet["pts"].Int());
  }
  // Packets of reordered video are listed in the order they are decoded, while the walk goes in
  // display order.
  std::sort(pts.begin(), pts.end());
  ASSERT_EQ(walk.size(), pts.size());
  for (std::size_t i = 0; i < walk.size(); ++i) {
    EXPECT_EQ(walk[i].time, pts[i] * 1000 / 12800) << i;
    EXPECT_EQ(walk[i].duration, 40) << i;
  }
  // Sound alone ('ears') walks the AAC packets instead.
  const std::uint32_t ears[] = {kAudioMediaCharacteristic};
  auto sound = WalkSamples(*movie, kNextTimeMediaSample, ears);
  EXPECT_GE(sound.size(), 46u);
}

// The edit lookups answer by a binary search over the edits' starts; these
// walk every time of many edit lists against the plain definition: the
// first edit, in order, whose span holds the time.
struct Looked {
  // All -1 stands for a time that no edit holds. An empty edit has a media time of -1 as well, but
  // a start, end and rate of its own, so comparing all four fields tells the two apart.
  std::int64_t media = -1, start = -1, end = -1;
  std::int32_t rate = -1;
  bool operator==(const Looked&) const = default;
};

Looked LookUpInOrder(const std::vector<Edit>& edits, std::int64_t time, std::int32_t mediaScale,
                     std::int32_t movieScale) {
  if (time < 0) return {};
  std::int64_t start = 0;
  for (const Edit& edit : edits) {
    const std::int64_t end = start + edit.trackDuration;
    // The end is left out, so an edit of no length, with start equal to end, never holds a time
    // and the search goes on to the edit after it.
    if (time >= start && time < end) {
      Looked out{-1, start, end, edit.rate};
      if (edit.mediaTime >= 0) {
        // A dwell stays on its media time. Otherwise everything is multiplied before the one
        // division: 12 units at double speed are 12 * 25 * 0x20000 / (600 * 0x10000) = 1, where
        // dividing 12 by 600 first would give 0.
        out.media = edit.rate == 0 ? edit.mediaTime
                                   : edit.mediaTime + (time - start) * mediaScale * edit.rate /
                                                          (std::int64_t{movieScale} * 0x10000);
      }
      return out;
    }
    start = end;
  }
  return {};
}

Looked LookUp(const Track& track, std::int64_t time) {
  Looked out;
  out.media = track.TrackTimeToMediaTime(time, &out.start, &out.end, &out.rate);
  return out;
}

// Edits of every kind, with runs of edits of no length among them.
std::vector<std::vector<Edit>> EditLists() {
  std::vector<std::vector<Edit>> lists = {
      {},
      {{0, 0, 0x10000}},
      {{0, 3, 0x10000}, {48, -1, 0x10000}, {0, 7, 0x10000}, {0, 8, 0x10000}, {96, 2, 0x10000},
       {48, 5, 0}, {48, 0, 0x20000}, {0, 9, 0x10000}},
  };
  // A fixed seed makes the lists the same on every run, so a failure can be repeated. next(n)
  // gives 0 to n - 1.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  // 0 is listed twice, so edits of no length come often enough to form runs. Below, a media time
  // of 9 is the last frame, so a long edit from there runs past the media's end.
  const std::int64_t durations[] = {0, 0, 1, 13, 24, 48, 100};
  const std::int64_t mediaTimes[] = {-1, 0, 2, 5, 9};
  const std::int32_t rates[] = {0x10000, 0x10000, 0, 0x20000, 0x8000};
  for (int k = 0; k < 120; ++k) {
    std::vector<Edit> list(next(12));
    for (Edit& edit : list) edit = {durations[next(7)], mediaTimes[next(5)], rates[next(5)]};
    lists.push_back(list);
  }
  return lists;
}

TEST(MovieTime, EditLookupsAgreeWithTheEditsInOrder) {
  auto movie = Open("lookups.mov", EditedSpec());
  ASSERT_TRUE(movie);
  Track& track = *movie->IndTrack(1);
  for (const auto& list : EditLists()) {
    track.edits = list;
    std::int64_t total = 0;
    for (const Edit& edit : list) total += edit.trackDuration;
    ASSERT_EQ(track.Duration(), total);
    for (std::int64_t time = -2; time <= total + 2; ++time) {
      ASSERT_EQ(LookUp(track, time), LookUpInOrder(list, time, 25, 600)) << "time " << time << " of " << list.size();
      // Edit boundaries: the first edit starting after the time (at it
      // with the edge flag) going forward, the last before it going back.
      for (const bool edge : {false, true}) {
        for (const bool back : {false, true}) {
          std::int64_t want = -1, wantDuration = 0, start = 0;
          for (const Edit& edit : list) {
            const bool qualifies = back ? (start < time || (start == time && edge))
                                        : (start > time || (start == time && edge));
            // Forward keeps the first edit that qualifies, while backward goes on to the last.
            // This matters where edits share a start: with lengths 0 and 48, both at 0, a search
            // from 0 with the edge flag returns length 0 forward and 48 backward.
            if (qualifies && (back || want < 0)) {
              want = start;
              wantDuration = edit.trackDuration;
            }
            start += edit.trackDuration;
          }
          std::int64_t got = 0, gotDuration = 0;
          const auto flags = static_cast<std::int16_t>(kNextTimeTrackEdit | (edge ? kNextTimeEdgeOK : 0));
          ASSERT_EQ(movie->NextInterestingTime(flags, {}, time, back ? -0x10000 : 0x10000, &got, &gotDuration),
                    err::kNone);
          ASSERT_EQ(got, want) << "time " << time << " edge " << edge << " back " << back;
          ASSERT_EQ(gotDuration, wantDuration) << "time " << time << " edge " << edge << " back " << back;
        }
      }
    }
    // Samples: a sample appears where an edit begins on it or where the
    // shown sample changes inside an edit, and lasts while it is shown.
    // The media's ten samples show [k, k + 1) at scale 25.
    auto shown = [&](std::int64_t time) {
      const Looked at = LookUpInOrder(list, time, 25, 600);
      return at.media >= 0 && at.media < 10 ? at.media : -1;
    };
    std::vector<Walk> appearances;
    for (std::int64_t time = 0; time < total; ++time) {
      const Looked at = LookUpInOrder(list, time, 25, 600);
      if (shown(time) < 0) continue;
      // An edit's start opens an entry even when the same sample was showing just before, as with
      // a dwell on the frame already shown. The first time with a sample also opens one, since the
      // time before it shows -1, so there is always an entry for the next line to lengthen.
      if (time == at.start || shown(time - 1) != shown(time)) appearances.push_back({time, 0});
      appearances.back().duration += 1;
    }
    for (std::int64_t time = -3; time <= total + 1; ++time) {
      for (const bool edge : {false, true}) {
        Walk want{-1, 0};
        for (const Walk& w : appearances) {
          if (w.time > time || (edge && w.time == time)) {
            want = w;
            break;
          }
        }
        std::int64_t got = 0, gotDuration = 0;
        const auto flags = static_cast<std::int16_t>(kNextTimeMediaSample | (edge ? kNextTimeEdgeOK : 0));
        ASSERT_EQ(movie->NextInterestingTime(flags, {}, time, 0x10000, &got, &gotDuration), err::kNone);
        ASSERT_EQ(got, want.time) << "sample after " << time << " edge " << edge << " of " << list.size();
        ASSERT_EQ(gotDuration, want.duration) << "sample after " << time << " edge " << edge;
      }
    }
  }
}

TEST(MovieTime, EditsOfNoLengthChangeNeitherMappingNorSampleWalks) {
  auto plain = Open("no-length-plain.mov", EditedSpec());
  auto padded = Open("no-length-padded.mov", EditedSpec());
  ASSERT_TRUE(plain && padded);
  const std::vector<Edit> edits = plain->IndTrack(1)->edits;
  // The same edits with edits of no length before, between (in runs) and
  // after them.
  std::vector<Edit> withGaps = {{0, 4, 0x10000}};
  // The added edits point at media times 1 and 4 or are empty, so a lookup that stopped on one
  // would give a wrong sample or none. Their length of 0 moves no other edit: the starts stay 0,
  // 48, 144 and 192.
  for (const Edit& edit : edits) {
    withGaps.push_back(edit);
    withGaps.push_back({0, 1, 0x10000});
    withGaps.push_back({0, -1, 0x10000});
  }
  padded->IndTrack(1)->edits = withGaps;
  for (std::int64_t time = -1; time <= 241; ++time) {
    EXPECT_EQ(padded->IndTrack(1)->TrackTimeToMediaTime(time), plain->IndTrack(1)->TrackTimeToMediaTime(time))
        << time;
  }
  for (const std::int16_t flags : {kNextTimeMediaSample, kNextTimeStep, kNextTimeSyncSample}) {
    const auto a = WalkSamples(*plain, flags);
    const auto b = WalkSamples(*padded, flags);
    ASSERT_EQ(a.size(), b.size()) << flags;
    // Two empty walks would agree too, and prove nothing.
    ASSERT_FALSE(a.empty());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(b[i].time, a[i].time) << i;
      EXPECT_EQ(b[i].duration, a[i].duration) << i;
    }
  }
  // Walking back from every time finds what the plain edits find.
  for (std::int64_t time = 0; time <= 250; time += 7) {
    std::int64_t a = 0, ad = 0, b = 0, bd = 0;
    plain->NextInterestingTime(kNextTimeMediaSample, {}, time, -0x10000, &a, &ad);
    padded->NextInterestingTime(kNextTimeMediaSample, {}, time, -0x10000, &b, &bd);
    EXPECT_EQ(b, a) << time;
    EXPECT_EQ(bd, ad) << time;
  }
}

TEST(MovieTime, ChangedEditsAreLookedUpAfresh) {
  auto movie = Open("changed-edits.mov", EditedSpec());
  ASSERT_TRUE(movie);
  Track& track = *movie->IndTrack(1);
  ASSERT_EQ(track.TrackTimeToMediaTime(48), 2);  // the starts are worked out here
  ASSERT_EQ(track.Duration(), 240);
  // In place: the empty first edit grows by a frame, so every later edit
  // starts a frame later.
  track.edits.Change()[0].trackDuration = 72;
  // The starts are now 0, 72, 168 and 216, and the total is 240 + 24 = 264. Starts kept from the
  // first lookup would still give 2 at 48.
  EXPECT_EQ(track.TrackTimeToMediaTime(48), -1);
  EXPECT_EQ(track.TrackTimeToMediaTime(72), 2);
  EXPECT_EQ(track.Duration(), 264);
  // Replaced: one edit playing the media from frame 1.
  track.edits = std::vector<Edit>{{240, 1, 0x10000}};
  EXPECT_EQ(track.TrackTimeToMediaTime(0), 1);
  EXPECT_EQ(track.Duration(), 240);
  // A copy answers for its own edits.
  EditList copy = track.edits;
  // Replaced after the copy was made, so the copy must still hold the edit of 240.
  track.edits = std::vector<Edit>{{24, 3, 0x10000}};
  std::size_t index = 9;
  EXPECT_TRUE(copy.Find(239, index));
  EXPECT_EQ(index, 0u);
  // 24 is the end of the one edit, so no edit holds it.
  EXPECT_FALSE(track.edits.Find(24, index));
  EXPECT_EQ(copy.Total(), 240);
}

TEST(MovieTime, TrackQueriesByTypeCharacteristicAndReference) {
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(FixturePath("timecode_df.mov"), 0, movie), err::kNone);
  // The index counts the matching tracks from 1, not the movie's tracks: the first 'tmcd' track is
  // the movie's second, as IndexOf shows.
  Track* timecode = movie->IndTrackType(1, FourCC("tmcd"), kMovieTrackMediaType);
  ASSERT_NE(timecode, nullptr);
  EXPECT_EQ(movie->IndexOf(timecode), 2);
  EXPECT_EQ(movie->IndTrackType(2, FourCC("tmcd"), kMovieTrackMediaType), nullptr);
  EXPECT_EQ(movie->IndTrackType(1, FourCC("tmcd"), kMovieTrackMediaType | kMovieTrackEnabledOnly), nullptr);
  EXPECT_EQ(movie->IndTrackType(1, kVisualMediaCharacteristic, kMovieTrackCharacteristic), movie->IndTrack(1));
  EXPECT_EQ(movie->IndTrack(1)->Reference(FourCC("tmcd"), 1), timecode);
  EXPECT_EQ(movie->IndTrack(1)->Reference(FourCC("tmcd"), 2), nullptr);
  EXPECT_EQ(movie->IndTrack(0), nullptr);
  EXPECT_EQ(movie->IndTrack(3), nullptr);

  ASSERT_EQ(OpenMovie(FixturePath("chapters.mov"), 0, movie), err::kNone);
  Track* text = movie->IndTrack(1)->Reference(FourCC("chap"), 1);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->media.handlerType, FourCC("text"));
}

TEST(MovieTime, MatricesClassifyTransformAndPlaceTheMovieBox) {
  Matrix identity;
  EXPECT_EQ(ClassifyMatrix(identity), kIdentityMatrixType);
  Matrix m;
  // Entries are added one at a time, and the type follows the most general kind present: an offset
  // in the last row, scale on the diagonal, then [0][1], which mixes x and y, then the last column
  // for perspective. With the offset back at 0 the scale stands alone.
  m.m[2][0] = 10 << 16;
  EXPECT_EQ(ClassifyMatrix(m), kTranslateMatrixType);
  m.m[0][0] = 2 << 16;
  EXPECT_EQ(ClassifyMatrix(m), kScaleTranslateMatrixType);
  m.m[2][0] = 0;
  EXPECT_EQ(ClassifyMatrix(m), kScaleMatrixType);
  m.m[0][1] = 1 << 16;
  EXPECT_EQ(ClassifyMatrix(m), kLinearMatrixType);
  m.m[0][2] = 1;
  EXPECT_EQ(ClassifyMatrix(m), kPerspectiveMatrixType);

  Matrix scale;
  scale.m[0][0] = 0x18000;  // 1.5
  scale.m[2][1] = 4 << 16;
  // x becomes 720 * 1.5 = 1080 and y becomes 480 + 4 = 484. The second point, at the origin, moves
  // by the offset alone.
  FixedPoint points[] = {{720 << 16, 480 << 16}, {0, 0}};
  ASSERT_TRUE(TransformPoints(scale, points, 2));
  EXPECT_EQ(points[0].x, 1080 << 16);
  EXPECT_EQ(points[0].y, 484 << 16);
  EXPECT_EQ(points[1].y, 4 << 16);

  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(FixturePath("dv_ntsc.mov"), 0, movie), err::kNone);
  Rect box = movie->Box();
  EXPECT_EQ(box, (Rect{0, 0, 480, 720}));
  // A rectangle is top, left, bottom, right, so this box is 360 wide and 240 high, half of 720 by
  // 480 each way. Placing the picture there takes a scale of 0.5 and an offset, hence the matrix
  // type below.
  ASSERT_EQ(movie->SetBox(Rect{20, 10, 260, 370}), err::kNone);
  EXPECT_EQ(movie->Box(), (Rect{20, 10, 260, 370}));
  EXPECT_EQ(ClassifyMatrix(movie->DisplayMatrix(*movie->IndTrack(1))), kScaleTranslateMatrixType);

  ASSERT_EQ(OpenMovie(FixturePath("aac_stereo.m4a"), 0, movie), err::kNone);
  EXPECT_EQ(movie->Box(), Rect{});  // no pictures, no box
}

TEST(MovieTime, BuiltMoviesPlayTheirSamplesFromTimeZero) {
  std::vector<std::uint8_t> bytes(1000);
  // Byte i holds i / 100, so each block of 100 bytes is filled with its own number and a sample
  // read from the wrong place shows.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / 100);
  std::string path = WriteScratch("built.bin", bytes);
  // 4 + 4 + 6 + 2 + 70 = 86 bytes, the size its first word gives.
  std::vector<std::uint8_t> description = Cat({U32(86), Text("dvc "), Zeros(6), U16(1), Zeros(70)});
  TrackSource listed;
  listed.mediaType = FourCC("vide");
  listed.timeScale = 2997;
  listed.description = description;
  listed.width = 720;
  listed.height = 480;
  // Five samples of 200 bytes and 100 time units fill the file's 1000 bytes exactly, and only the
  // first is a sync sample.
  for (std::uint32_t i = 0; i < 5; ++i) listed.samples.push_back({i * 200ull, 200, 100, i == 0});
  TrackSource uniform = listed;
  uniform.samples.clear();
  uniform.uniformCount = 10;
  uniform.uniformOffset = 0;
  uniform.uniformSize = 100;
  uniform.uniformDuration = 1;
  uniform.timeScale = 25;
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(BuildMovie(path, 600, {listed, uniform}, movie), err::kNone);
  ASSERT_EQ(movie->TrackCount(), 2);
  const Media& first = movie->IndTrack(1)->media;
  EXPECT_EQ(first.SampleCount(), 5u);
  EXPECT_EQ(first.samples.SyncSampleCount(), 1u);
  EXPECT_EQ(movie->IndTrack(1)->Duration(), 100);  // 500 at 2997 in 600
  SampleEntry sample;
  // At one time unit a sample, time 7 is the eighth sample, bytes 700 to 799, all holding 7.
  ASSERT_TRUE(movie->IndTrack(2)->media.samples.SampleAtTime(7, sample));
  std::vector<std::uint8_t> read;
  ASSERT_EQ(movie->IndTrack(2)->media.ReadSample(sample, read), err::kNone);
  EXPECT_EQ(read, std::vector<std::uint8_t>(100, 7));
  EXPECT_EQ(movie->Box(), (Rect{0, 0, 480, 720}));

  uniform.uniformCount = 11;  // one sample more than the file holds
  EXPECT_EQ(BuildMovie(path, 600, {uniform}, movie), err::kInvalidMedia);
  // The first word still says 86 bytes where 10 are left.
  listed.description.resize(10);
  EXPECT_EQ(BuildMovie(path, 600, {listed}, movie), err::kInvalidMedia);
}

TEST(MovieTime, TwentyFiveUnitMediaInAnEightHundredMovieSteps32AFrame) {
  MovieSpec spec;  // 10 frames of duration 1 at 25
  auto movie = Open("pal25.mov", spec);
  ASSERT_TRUE(movie);
  // 800 / 25 = 32, so no step needs rounding and ten frames last 320.
  ASSERT_EQ(movie->SetTimeScale(800), err::kNone);
  const std::uint32_t eyes[] = {kVisualMediaCharacteristic};
  std::int64_t time = 0, duration = 0;
  ASSERT_EQ(movie->NextInterestingTime(kNextTimeStep | kNextTimeEdgeOK, eyes, 0, 0x10000, &time, &duration),
            err::kNone);
  EXPECT_EQ(time, 0);
  EXPECT_EQ(duration, 32);
  ASSERT_EQ(movie->NextInterestingTime(kNextTimeStep, eyes, time, 0x10000, &time, &duration), err::kNone);
  EXPECT_EQ(time, 32);
  EXPECT_EQ(duration, 32);
  EXPECT_EQ(movie->Duration(), 320);
}

}  // namespace
}  // namespace media::test
