/*
 * Draws movies through the toolbox calls into offscreen worlds and compares the pixels with what
 * the ffmpeg command makes of the same file. The usual path is to open a movie, aim it at a world,
 * collect its frame times, then set a time, run MoviesTask and read the world back. Frames are
 * paired with ffmpeg's by index, so the counts are asserted before the pictures are compared.
 * Other tests edit the track in memory to reach dwell edits and layers, or check that a world's
 * contents survive when nothing can be drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "VideoPeer.h"
#include "media/graphics/GWorld.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "media/video/MoviePlayback.h"
#include "media/video/TrackPictures.h"
#include "plugin/quicktime/Graphics.h"
#include "plugin/quicktime/Movies.h"
#include "tests/support/FileBytes.h"

namespace reelwick::drawingtest {
namespace {

using namespace reelwick::qt;
using reelwick::testfiles::FindBoxes;
using reelwick::testfiles::FourCC;

// One bit for each of the four components of a pixel, so that alpha is compared along with the
// colours.
constexpr unsigned kAllFour = 0xF;

// Lets a smart pointer release the movie through the toolbox's own call instead of a plain delete.
struct MovieDeleter {
  void operator()(media::Movie* movie) const { DisposeMovie(movie); }
};
using MoviePtr = std::unique_ptr<media::Movie, MovieDeleter>;

// OpenMovie fills a pointer with the default deleter, so ownership is released and handed to one
// that calls DisposeMovie. A failed open is only recorded here; the test goes on with whatever
// pointer was left.
MoviePtr Open(const std::string& path) {
  std::unique_ptr<media::Movie> movie;
  EXPECT_EQ(media::OpenMovie(path, media::kNewMovieActive, movie), media::err::kNone) << path;
  return MoviePtr(movie.release());
}

// Worlds come from QTNewGWorld, so they go back through DisposeGWorld.
struct WorldDeleter {
  void operator()(media::GWorld* world) const { DisposeGWorld(world); }
};
using WorldPtr = std::unique_ptr<media::GWorld, WorldDeleter>;

// The offsets move the bounds without changing the size: 320x240 at top 10, left 20 has the bounds
// {10, 20, 250, 340}.
WorldPtr NewWorld(OSType format, int width, int height, int top = 0, int left = 0) {
  GWorldPtr world = nullptr;
  const Rect bounds{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                    static_cast<std::int16_t>(top + height), static_cast<std::int16_t>(left + width)};
  EXPECT_EQ(QTNewGWorld(&world, format, &bounds, nullptr, nullptr, 0), noErr);
  return WorldPtr(world);
}

// Points the movie at the world and fits its box to it, as the frame path
// does before each frame.
void Aim(Movie movie, GWorldPtr world, const Rect* box = nullptr) {
  // The world comes first and the box after it. The active flag, box and rate are touched only
  // when they differ from what is wanted, so repeated calls with the same arguments change little.
  SetMovieGWorld(movie, world, GetGWorldDevice(world));
  if (!GetMovieActive(movie)) SetMovieActive(movie, true);
  const Rect wanted = box ? *box : world->Bounds();
  Rect current;
  GetMovieBox(movie, &current);
  if (!(current == wanted)) SetMovieBox(movie, &wanted);
  // A running movie would move on from the time that DrawAt sets.
  if (GetMovieRate(movie) != 0) StopMovie(movie);
}

// MoviesTask returns nothing, so its result is fetched from GetMoviesError straight afterwards,
// before another toolbox call can replace it.
OSErr DrawAt(Movie movie, TimeValue time) {
  SetMovieTimeValue(movie, time);
  MoviesTask(movie, 0);
  return GetMoviesError();
}

// The movie times at which each frame appears, walked with the toolbox's
// frame steps over the movie's pictures.
std::vector<TimeValue> FrameTimes(Movie movie) {
  std::vector<TimeValue> times;
  TimeValue time = 0;
  // The edge flag lets the first search return time 0 itself. It is dropped after the first step,
  // since a search that accepts its own starting point would find the same frame again.
  std::int16_t flags = nextTimeStep | nextTimeEdgeOK;
  const OSType visual[] = {VisualMediaCharacteristic};
  for (;;) {
    TimeValue next = -1, duration = 0;
    GetMovieNextInterestingTime(movie, flags, 1, visual, time, fixed1, &next, &duration);
    // A negative time means no further frame. The size limit ends the walk should the times ever
    // stop running out.
    if (next < 0 || times.size() > 100000) break;
    times.push_back(next);
    time = next;
    flags = nextTimeStep;
  }
  return times;
}

TEST(MoviesTask, EveryFixtureFrameMatchesFfmpeg) {
  for (const VideoFixture& c : VideoFixtures()) {
    SCOPED_TRACE(c.file);
    const std::string path = Fixture(c.file);
    int width = 0, height = 0;
    ASSERT_TRUE(FfprobeSize(path, width, height));
    MoviePtr movie = Open(path);
    ASSERT_TRUE(movie);
    WorldPtr world = NewWorld(k32ARGBPixelFormat, width, height);
    // The decompressors' own pixels, whatever gamma the file states.
    QTSetPixMapHandleRequestedGammaLevel(GetGWorldPixMap(world.get()), kQTUseSourceGammaLevel);
    Aim(movie.get(), world.get());
    const auto times = FrameTimes(movie.get());
    // The filter gets the fixture's own matrix and range, so both sides convert Y'CbCr by the same
    // rule. The last argument is the size of one frame in bytes, by which the raw output is
    // divided.
    const auto expected = FfmpegFrames(path, ScaleFilter(c.matrix, c.range), "argb", std::size_t(width) * height * 4);
    EXPECT_EQ(static_cast<int>(times.size()), FfprobeFrameCount(path));
    // Asserted, not just expected, because the loop uses one index for both lists.
    ASSERT_EQ(times.size(), expected.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
      ASSERT_EQ(DrawAt(movie.get(), times[i]), noErr) << "frame " << i;
      // 40 dB allows a root mean square error of about 2.55 levels out of 255: room for rounding,
      // but not for a wrong matrix, range or frame.
      EXPECT_GE(Psnr(Packed(*world), expected[i], 4, kAllFour), 40.0) << "frame " << i;
    }
    // A run of frames forward reuses the track's one decoder.
    const media::video::TrackPictures* pictures =
        movie->playback ? movie->playback->PicturesOf(*movie->IndTrackType(1, FourCC("vide"), 0)) : nullptr;
    // The lookup gives null for a movie without playback, and the counters are read through it
    // next.
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(pictures->Counters().decodersOpened, 1u);
  }
}

TEST(MoviesTask, DeepWorldsOfATenBitMovie) {
  const std::string path = Fixture("prores_hq.mov");
  int width = 0, height = 0;
  ASSERT_TRUE(FfprobeSize(path, width, height));
  MoviePtr movie = Open(path);
  WorldPtr world = NewWorld(media::k64ARGBWorldFormat, width, height);
  Aim(movie.get(), world.get());
  const auto times = FrameTimes(movie.get());
  // Eight bytes a pixel: four components of 16 bits, high byte first.
  const auto expected = FfmpegFrames(path, ScaleFilter("bt601", "tv"), "rgba64be", std::size_t(width) * height * 8);
  ASSERT_EQ(times.size(), expected.size());
  // Steps of three make each draw skip two frames, unlike the unbroken run in the test above.
  for (std::size_t i = 0; i < times.size(); i += 3) {
    ASSERT_EQ(DrawAt(movie.get(), times[i]), noErr);
    // ffmpeg puts alpha last and the world puts it first, hence the reordering. At 16 bits 60 dB
    // is an error of about 65 levels in 65535; a picture rounded to 8 bits on the way would reach
    // only about 59 dB.
    EXPECT_GE(Psnr(Packed(*world), Rgba64ToArgb64(expected[i]), 4, kAllFour, true), 60.0) << "frame " << i;
  }
}

// Every pixel of `packed` (a 32-bit world) outside `inside` is opaque black.
int NotBlackOutside(const std::vector<std::uint8_t>& packed, int width, const Rect& inside) {
  int count = 0;
  for (std::size_t at = 0; at < packed.size(); at += 4) {
    // With a width of 160, byte 1000 is pixel 250, which lies at x 90, y 1.
    const int x = static_cast<int>(at / 4 % width), y = static_cast<int>(at / 4 / width);
    // Right and bottom are exclusive, as in the toolbox's rectangles.
    if (x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom) continue;
    count += !(packed[at] == 0xFF && packed[at + 1] == 0 && packed[at + 2] == 0 && packed[at + 3] == 0);
  }
  return count;
}

// The part of a packed 32-bit picture inside `rect`.
std::vector<std::uint8_t> Cut(const std::vector<std::uint8_t>& packed, int width, const Rect& rect) {
  std::vector<std::uint8_t> out;
  for (int y = rect.top; y < rect.bottom; ++y) {
    // For width 400, row 20 and left 30 the copy starts at (20 * 400 + 30) * 4 = 32120.
    const auto row = packed.begin() + (std::size_t(y) * width + rect.left) * 4;
    out.insert(out.end(), row, row + std::size_t(rect.right - rect.left) * 4);
  }
  return out;
}

TEST(MoviesTask, TheMovieBoxPlacesAndScalesThePicture) {
  const std::string path = Fixture("h264_bframes.mp4");  // 320x240
  struct Case {
    const char* name;
    int worldWidth, worldHeight;
    Rect box;  // in the world's coordinates
    // Where the world's bounds begin; 0, 0 unless a case says otherwise.
    int worldTop = 0, worldLeft = 0;
  };
  const Case cases[] = {
      {"half the size", 160, 120, Rect{0, 0, 120, 160}},
      {"offset in a larger world", 400, 300, Rect{20, 30, 260, 350}},
      {"half the size, offset", 400, 300, Rect{100, 200, 220, 360}},
      {"a world whose bounds do not start at 0", 320, 240, Rect{10, 20, 250, 340}, 10, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoviePtr movie = Open(path);
    WorldPtr world = NewWorld(k32ARGBPixelFormat, c.worldWidth, c.worldHeight, c.worldTop, c.worldLeft);
    // A pattern instead of black, so that pixels outside the box which the draw fails to clear are
    // counted below.
    FillPattern(*world, 5);
    Aim(movie.get(), world.get(), &c.box);
    // The box is given in the world's coordinates but Packed starts at its first pixel, so the
    // origin is subtracted: {10, 20, 250, 340} in a world starting at 10, 20 becomes {0, 0, 240,
    // 320}.
    const int boxWidth = c.box.right - c.box.left, boxHeight = c.box.bottom - c.box.top;
    // Where the box lies in the world's pixels.
    const Rect inPixels{static_cast<std::int16_t>(c.box.top - c.worldTop),
                        static_cast<std::int16_t>(c.box.left - c.worldLeft),
                        static_cast<std::int16_t>(c.box.bottom - c.worldTop),
                        static_cast<std::int16_t>(c.box.right - c.worldLeft)};
    // ffmpeg scales to the size of the box, not of the world, so its frames compare with the
    // cut-out part alone.
    const auto expected = FfmpegFrames(path,
                                       "scale=" + std::to_string(boxWidth) + ":" + std::to_string(boxHeight) +
                                           ":in_color_matrix=bt601:in_range=tv:flags=bicubic",
                                       "argb", std::size_t(boxWidth) * boxHeight * 4);
    const auto times = FrameTimes(movie.get());
    ASSERT_EQ(times.size(), expected.size());
    for (std::size_t i = 0; i < times.size(); i += 6) {
      ASSERT_EQ(DrawAt(movie.get(), times[i]), noErr);
      const auto packed = Packed(*world);
      EXPECT_GE(Psnr(Cut(packed, c.worldWidth, inPixels), expected[i], 4, kAllFour), 40.0) << "frame " << i;
      // The rest of the world has to be painted black; the pattern must not show through.
      EXPECT_EQ(NotBlackOutside(packed, c.worldWidth, inPixels), 0) << "frame " << i;
    }
  }
}

TEST(MoviesTask, ATrackTurnedByItsMatrixIsDrawnTurned) {
  // The muxer writes a display matrix for the rotation when it copies a
  // stream.
  const std::string upright = ScratchDir() + "/upright.mov";
  const std::string path = ScratchDir() + "/turned.mov";
  ASSERT_TRUE(RunShell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=96x64:r=5:d=0.4 -c:v mpeg4 -q:v 2 '" +
                       upright + "' && ffmpeg -v error -nostdin -y -i '" + upright +
                       "' -c copy -metadata:s:v:0 rotate=90 '" + path + "'"));
  MoviePtr movie = Open(path);
  Rect box;
  // Read before Aim, which would replace the movie's own box with the bounds of the world.
  GetMovieBox(movie.get(), &box);
  ASSERT_EQ(box.right - box.left, 64) << "a quarter turn makes the box tall";
  ASSERT_EQ(box.bottom - box.top, 96);
  WorldPtr world = NewWorld(k32ARGBPixelFormat, 64, 96);
  Aim(movie.get(), world.get());
  // The ffmpeg command turns a picture by its display matrix as it decodes.
  const auto expected = FfmpegFrames(path, ScaleFilter("bt601", "tv"), "argb", 64 * 96 * 4);
  const auto times = FrameTimes(movie.get());
  ASSERT_EQ(times.size(), expected.size());
  for (std::size_t i = 0; i < times.size(); ++i) {
    ASSERT_EQ(DrawAt(movie.get(), times[i]), noErr);
    EXPECT_GE(Psnr(Packed(*world), expected[i], 4, kAllFour), 40.0) << "frame " << i;
  }
}

TEST(MoviesTask, EmptyAndDwellEdits) {
  // A stream copied with -itsoffset starts half a second in: an empty edit
  // first.
  const std::string early = ScratchDir() + "/early.mov";
  const std::string path = ScratchDir() + "/late.mov";
  ASSERT_TRUE(RunShell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=64x48:r=10:d=1 -c:v mpeg4 -q:v 2 '" +
                       early + "' && ffmpeg -v error -nostdin -y -itsoffset 0.5 -i '" + early + "' -c copy '" + path +
                       "'"));
  MoviePtr movie = Open(path);
  media::Track* track = movie->IndTrackType(1, FourCC("vide"), 0);
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track->hasEditList);
  // A media time of -1 marks an edit that shows nothing.
  ASSERT_EQ(track->edits.at(0).mediaTime, -1);
  WorldPtr world = NewWorld(k32ARGBPixelFormat, 64, 48);
  Aim(movie.get(), world.get());
  FillPattern(*world, 11);
  // Time 0 falls within the empty half second, so the draw succeeds without a picture.
  ASSERT_EQ(DrawAt(movie.get(), 0), noErr);
  EXPECT_EQ(NotBlackOutside(Packed(*world), 64, Rect{}), 0) << "nothing stale is left in an empty edit";

  // The fixture is changed in memory only, so ffmpeg still gives the frames of the unedited file.
  const auto expected = FfmpegFrames(Fixture("chapters.mov"), ScaleFilter("bt601", "tv"), "argb", 160 * 120 * 4);
  MoviePtr held = Open(Fixture("chapters.mov"));
  media::Track* heldTrack = held->IndTrackType(1, FourCC("vide"), 0);
  const auto times = FrameTimes(held.get());
  ASSERT_GT(times.size(), 10u);
  // A dwell edit holds the picture at its media time (frame 5's) for the
  // whole edit.
  const std::int64_t frame5 = heldTrack->TrackTimeToMediaTime(times[5]);
  // One edit as long as the movie, starting at frame 5's media time with rate 0, so the media time
  // never advances.
  heldTrack->edits = {media::Edit{held->Duration(), frame5, 0}};
  heldTrack->hasEditList = true;
  WorldPtr heldWorld = NewWorld(k32ARGBPixelFormat, 160, 120);
  Aim(held.get(), heldWorld.get());
  // An early and a later time, which would show frames 0 and 9 without the edit, must both give
  // frame 5.
  for (const TimeValue time : {times[0], times[9]}) {
    ASSERT_EQ(DrawAt(held.get(), time), noErr);
    EXPECT_GE(Psnr(Packed(*heldWorld), expected[5], 4, kAllFour), 40.0);
  }
}

TEST(MoviesTask, AMovieNotPointedAtAWorldDrawsNothing) {
  MoviePtr movie = Open(Fixture("chapters.mov"));
  WorldPtr world = NewWorld(k32ARGBPixelFormat, 160, 120);
  FillPattern(*world, 2);
  // Taken once and compared after all the attempts below; none may change this world.
  const auto before = Packed(*world);
  // Never pointed anywhere.
  EXPECT_EQ(DrawAt(movie.get(), 0), noErr);
  // Pointed at a window's port.
  int window = 0;
  ASSERT_EQ(CreatePortAssociation(&window, nullptr, kQTMLNoIdleEvents), noErr);
  SetMovieGWorld(movie.get(), GetNativeWindowPort(&window), GetMainDevice());
  EXPECT_EQ(DrawAt(movie.get(), 0), noErr);
  // Pointed at a world that is then disposed of.
  {
    // The world is disposed of at the end of this block while the movie still has it as its
    // target.
    WorldPtr gone = NewWorld(k32ARGBPixelFormat, 160, 120);
    Aim(movie.get(), gone.get());
  }
  EXPECT_EQ(DrawAt(movie.get(), 0), noErr);
  // Not active.
  Aim(movie.get(), world.get());
  // Must follow Aim, which makes an inactive movie active again.
  SetMovieActive(movie.get(), false);
  EXPECT_EQ(DrawAt(movie.get(), 0), noErr);
  EXPECT_EQ(Packed(*world), before);
  media::ForgetWindowPort(&window);
  // Without a movie the call does nothing and leaves no error behind.
  MoviesTask(nullptr, 0);
  EXPECT_EQ(GetMoviesError(), noErr);
}

// A copy of a fixture with `patch` applied to its bytes.
std::string PatchedCopy(const char* fixture, const char* name,
                        const std::function<void(std::vector<std::uint8_t>&)>& patch) {
  // The fixture itself is untouched. Both patches below overwrite bytes in place, so the length
  // and the sample offsets stored in the file still hold.
  auto bytes = reelwick::testfiles::ReadBytes(Fixture(fixture));
  patch(bytes);
  const std::string path = ScratchDir() + "/" + name;
  reelwick::testfiles::WriteBytes(path, bytes);
  return path;
}

TEST(MoviesTask, ErrorsLeaveTheWorldAsItWas) {
  // A codec type no decoder knows.
  const std::string unknown = PatchedCopy("prores_hq.mov", "unknown_codec.mov", [](std::vector<std::uint8_t>& b) {
    const auto stsd = FindBoxes(b, {FourCC("moov"), FourCC("trak"), FourCC("mdia"), FourCC("minf"), FourCC("stbl"),
                                    FourCC("stsd")});
    ASSERT_EQ(stsd.size(), 1u);
    // The payload begins with 4 bytes of version and flags and a 4-byte entry count. The first
    // entry follows with its 4-byte size, so its codec type is at 8 + 4 = 12.
    reelwick::testfiles::PutU32(b, stsd[0].Payload() + 8 + 4, FourCC("zzzz"));
  });
  // The third sample's frame header overwritten.
  std::uint64_t offset = 0;
  {
    MoviePtr original = Open(Fixture("prores_hq.mov"));
    media::SampleEntry sample;
    // Samples count from 1 and the frames in the cases from 0: sample 3 here is frame 2 there.
    ASSERT_TRUE(original->IndTrackType(1, FourCC("vide"), 0)->media.samples.SampleAt(3, sample));
    offset = sample.offset;
  }
  // The patch uses the offset found above, so the intact movie has to be read first.
  const std::string damaged = PatchedCopy("prores_hq.mov", "damaged.mov", [&](std::vector<std::uint8_t>& b) {
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(offset), b.begin() + static_cast<std::ptrdiff_t>(offset) + 64,
              0xEE);
  });
  const auto expected = FfmpegFrames(Fixture("prores_hq.mov"), ScaleFilter("bt601", "tv"), "argb", 320 * 240 * 4);
  ASSERT_GE(expected.size(), 4u);

  struct Case {
    std::string path;
    std::size_t frame;
    OSErr want;
  };
  const Case cases[] = {{unknown, 0, media::err::kNoCodec}, {damaged, 2, media::video::err::kCodec}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    MoviePtr movie = Open(c.path);
    WorldPtr world = NewWorld(k32ARGBPixelFormat, 320, 240);
    Aim(movie.get(), world.get());
    const auto times = FrameTimes(movie.get());
    // The damaged case goes on to draw the frame after the bad one, so that one has to exist too.
    ASSERT_GT(times.size(), c.frame + 1);
    FillPattern(*world, 7);
    // Takes whole rows of RowBytes, so bytes past the last pixel of a row are compared as well.
    const std::vector<std::uint8_t> before(world->Pixels(),
                                           world->Pixels() + std::size_t(world->RowBytes()) * world->Height());
    EXPECT_EQ(DrawAt(movie.get(), times[c.frame]), c.want);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), world->Pixels())) << "every byte as it was";
    // ProRes codes each frame by itself, so the damage to one sample must not reach the next. The
    // unknown codec has no such recovery to check.
    if (c.want == media::video::err::kCodec) {
      // The next frame decodes again.
      ASSERT_EQ(DrawAt(movie.get(), times[c.frame + 1]), noErr);
      EXPECT_GE(Psnr(Packed(*world), expected[c.frame + 1], 4, kAllFour), 40.0);
    }
  }
}

TEST(MoviesTask, LayersFromBackToFront) {
  const std::string path = ScratchDir() + "/two_pictures.mov";
  // The order of the -map options makes the test pattern the first video track and plain red the
  // second.
  ASSERT_TRUE(RunShell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=64x48:r=5:d=0.4 -f lavfi -i "
                       "color=c=red:s=64x48:r=5:d=0.4 -map 0 -map 1 -c:v mpeg4 -q:v 2 '" + path + "'"));
  const auto pattern = FfmpegFrames(path, ScaleFilter("bt601", "tv"), "argb", 64 * 48 * 4);
  ASSERT_FALSE(pattern.empty());
  MoviePtr movie = Open(path);
  media::Track* first = movie->IndTrackType(1, FourCC("vide"), 0);
  media::Track* second = movie->IndTrackType(2, FourCC("vide"), 0);
  ASSERT_NE(second, nullptr);
  // Both are switched on whatever the file's track flags say, so that only the layers and the
  // cases decide what shows.
  first->enabled = second->enabled = true;
  WorldPtr world = NewWorld(k32ARGBPixelFormat, 64, 48);
  struct Case {
    std::int16_t firstLayer, secondLayer;
    bool secondEnabled;
    bool patternInFront;
  };
  // The lower layer number lies in front: 0 against 1 shows the pattern, 1 against 0 the red. In
  // the last case red has the lower number but is disabled, so the pattern shows.
  for (const Case& c : {Case{0, 1, true, true}, Case{1, 0, true, false}, Case{-1, -1, true, false},
                        Case{1, 0, false, true}}) {
    first->layer = c.firstLayer;
    second->layer = c.secondLayer;
    second->enabled = c.secondEnabled;
    Aim(movie.get(), world.get());
    ASSERT_EQ(DrawAt(movie.get(), 0), noErr);
    const auto packed = Packed(*world);
    // Looks at the first pixel, whose byte 0 is alpha. The limits leave room for the lossy codec,
    // which doesn't return pure red.
    const bool red = packed[1] > 200 && packed[2] < 60 && packed[3] < 60;
    EXPECT_EQ(Psnr(packed, pattern[0], 4, kAllFour) >= 40.0, c.patternInFront) << c.firstLayer << " " << c.secondLayer;
    EXPECT_EQ(red, !c.patternInFront) << "a later track of the same layer lies in front";
  }
}

TEST(MoviesTask, GammaAsTheDecompressorsReportIt) {
  // 'gama' 2.8 on a Y'CbCr codec, 'gama' 1.8 on an RGB one; 160x120 each.
  const std::string gama = Fixture("mpeg4_gama28.mov");
  const std::string png = Fixture("png_gama18.mov");
  struct Case {
    std::string path;
    Fixed requested;
    double exponent;
    Fixed reported;
  };
  // The Y'CbCr movie follows the request, with exponent 2.8 / 2.2, about 1.273. The RGB one keeps
  // its pixels and reports its own 1.8 even when 2.5 is asked for.
  const Case cases[] = {
      {gama, 0x23333, 0x2CCCD / double(0x23333), 0x23333},
      {gama, kQTUseSourceGammaLevel, 1.0, 0x2CCCD},
      {gama, kQTUsePlatformDefaultGammaLevel, 0x2CCCD / double(0x23333), 0x23333},
      {png, 0x28000, 1.0, 0x1CCCD},
      {png, kQTUseSourceGammaLevel, 1.0, 0x1CCCD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.requested));
    MoviePtr movie = Open(c.path);
    WorldPtr source = NewWorld(k32ARGBPixelFormat, 160, 120);
    QTSetPixMapHandleRequestedGammaLevel(GetGWorldPixMap(source.get()), kQTUseSourceGammaLevel);
    Aim(movie.get(), source.get());
    ASSERT_EQ(DrawAt(movie.get(), 0), noErr);
    WorldPtr world = NewWorld(k32ARGBPixelFormat, 160, 120);
    QTSetPixMapHandleRequestedGammaLevel(GetGWorldPixMap(world.get()), c.requested);
    // Until something is drawn the getter hands back the request itself, even when it is one of
    // the special constants.
    EXPECT_EQ(QTGetPixMapHandleGammaLevel(GetGWorldPixMap(world.get())), c.requested) << "before drawing";
    Aim(movie.get(), world.get());
    // Same movie and same time but another world, so the draw may not be skipped on the ground
    // that the time hasn't moved.
    ASSERT_EQ(DrawAt(movie.get(), 0), noErr);
    EXPECT_EQ(QTGetPixMapHandleGammaLevel(GetGWorldPixMap(world.get())), c.reported);
    const auto was = Packed(*source);
    const auto now = Packed(*world);
    int mismatches = 0;
    // Every fourth byte, from 0, is alpha and must be equal; the others follow the power law,
    // rounded to the nearest level.
    for (std::size_t at = 0; at < now.size(); ++at) {
      const std::uint8_t want =
          at % 4 == 0 ? was[at]
                      : static_cast<std::uint8_t>(std::floor(std::pow(was[at] / 255.0, c.exponent) * 255.0 + 0.5));
      mismatches += now[at] != want;
    }
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace
}  // namespace reelwick::drawingtest
