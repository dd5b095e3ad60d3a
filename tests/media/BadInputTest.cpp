// Damaged files: cut at many points, box sizes that run past their parent
// or the file, zero and huge counts, tables that disagree, offsets past the
// end, missing boxes. Each open answers a code or a movie without the
// broken part; reading every sample of what opens then works or answers a
// code; and no single allocation is larger than the file can justify.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "media/movie/Box.h"
#include "media/movie/ByteReader.h"
#include "media/movie/FileFailure.h"
#include "media/movie/FragmentBoxes.h"
#include "media/movie/MovieSource.h"
#include "media/write/BoxBuilder.h"
#include "media/write/MovieFlattener.h"
#include "tests/media/TestFiles.h"

namespace {
// The largest single allocation made while a damaged file is being read.
std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};
}  // namespace

// GCC pairs the malloc inside the replaced operator new with the free inside
// the replaced operator delete and, once both are inlined, takes them for a
// mismatch; they are a matching pair by construction.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  if (watching.load(std::memory_order_relaxed)) {
    std::size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The standard library's temporary buffers come from the nothrow form and go
// back through the plain delete, so that form must come from malloc too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (watching.load(std::memory_order_relaxed)) {
    std::size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
  }
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace media::test {
namespace {

const std::set<Result> kOpenCodes = {err::kNone,          err::kNotAMovieFile,       err::kInvalidMovie,
                                     err::kFeatureUnsupported, err::kMemFull,        err::kEndOfFile,
                                     err::kIO};
const std::set<Result> kReadCodes = {err::kNone, err::kEndOfFile, err::kIO, err::kBadDataRefIndex,
                                     err::kCouldNotResolveDataRef};

// Opens the bytes, reads every sample (up to a bound) and answers the open's code.
Result OpenAndReadAll(const std::vector<std::uint8_t>& bytes, const std::string& name, std::size_t* samplesRead = nullptr) {
  std::string path = WriteScratch(name, bytes);
  largest = 0;
  watching = true;
  std::unique_ptr<Movie> movie;
  Result result = OpenMovie(path, 0, movie);
  std::size_t read = 0;
  if (movie) {
    for (const auto& track : movie->tracks) {
      std::uint32_t count = std::min<std::uint32_t>(track->media.SampleCount(), 5000);
      for (std::uint32_t n = 1; n <= count; ++n) {
        SampleEntry sample;
        if (!track->media.samples.SampleAt(n, sample)) {
          ADD_FAILURE() << name << ": sample " << n << " of " << count << " not found";
          break;
        }
        std::vector<std::uint8_t> data;
        Result readResult = track->media.ReadSample(sample, data);
        EXPECT_TRUE(kReadCodes.count(readResult)) << name << ": read gave " << readResult;
        if (readResult == err::kNone) ++read;
      }
      std::int64_t t = 0, d = 0;
      movie->NextInterestingTime(kNextTimeMediaSample | kNextTimeEdgeOK, {}, 0, 0x10000, &t, &d);
      track->TrackTimeToMediaTime(track->Duration() / 2);
    }
  }
  watching = false;
  // Nothing read from a file should need more than a few times its size in
  // one block (a sample table's running totals are 8 bytes per 4 stored).
  EXPECT_LE(largest.load(), std::max<std::size_t>(4 * bytes.size(), 1 << 16)) << name;
  EXPECT_TRUE(kOpenCodes.count(result)) << name << ": open gave " << result;
  if (result != err::kNone) {
    EXPECT_FALSE(movie) << name;
  }
  if (samplesRead) *samplesRead = read;
  return result;
}

struct Located {
  std::uint32_t type;
  std::size_t offset;  // of the header
  std::size_t size;
  std::size_t payload;
};

bool Descend(std::uint32_t type) {
  for (const char* c : {"moov", "trak", "mdia", "minf", "stbl", "dinf", "edts", "udta"}) {
    if (type == GetU32(reinterpret_cast<const std::uint8_t*>(c))) return true;
  }
  return false;
}

void Locate(const std::vector<std::uint8_t>& file, std::size_t from, std::size_t to, std::vector<Located>& out) {
  BoxIterator boxes(std::span<const std::uint8_t>(file.data() + from, to - from), from);
  media::Box box;
  while (boxes.Next(box)) {
    out.push_back({box.type, static_cast<std::size_t>(box.offset), static_cast<std::size_t>(box.size),
                   static_cast<std::size_t>(box.offset + box.headerSize)});
    if (Descend(box.type)) {
      Locate(file, static_cast<std::size_t>(box.offset + box.headerSize),
             static_cast<std::size_t>(box.offset + box.size), out);
    }
  }
}

std::vector<Located> LocateAll(const std::vector<std::uint8_t>& file) {
  std::vector<Located> out;
  Locate(file, 0, file.size(), out);
  return out;
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) { PutU32(bytes.data() + at, value); }

TEST(BadInput, FilesCutAtManyPoints) {
  for (const char* name : {"aac_stereo.m4a", "h264_bframes.mp4", "timecode_df.mov", "chapters.mov", "mobile.3gp"}) {
    auto whole = ReadFileBytes(FixturePath(name));
    ASSERT_FALSE(whole.empty());
    // Every 1/150 of the file, and every byte of the last 600 (where ffmpeg
    // puts the movie box).
    std::set<std::size_t> cuts;
    for (std::size_t i = 0; i < 150; ++i) cuts.insert(whole.size() * i / 150);
    for (std::size_t back = 1; back <= 600 && back < whole.size(); ++back) cuts.insert(whole.size() - back);
    for (std::size_t cut : cuts) {
      std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      Result result = OpenAndReadAll(bytes, "cut.mov");
      // The movie box is at the end: any cut loses it.
      EXPECT_NE(result, err::kNone) << name << " cut at " << cut;
    }
  }
}

TEST(BadInput, MovieBeforeTheDataSurvivesCutsInTheData) {
  MovieSpec spec;
  spec.frames = 20;
  auto whole = MakeMovie(spec);
  std::size_t dataStart = whole.size() - spec.frames * spec.frameSize;
  for (std::uint32_t keep : {0u, 1u, 7u, 19u}) {
    std::size_t cut = dataStart + keep * spec.frameSize + spec.frameSize / 2;
    std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    std::size_t read = 0;
    ASSERT_EQ(OpenAndReadAll(bytes, "cut-data.mov", &read), err::kNone);
    EXPECT_EQ(read, keep) << "cut inside frame " << keep + 1;
  }
}

TEST(BadInput, BoxSizesThatRunPastTheirParentOrTheFile) {
  for (const char* name : {"h264_bframes.mp4", "timecode_df.mov", "pcm_5_1.mov"}) {
    auto whole = ReadFileBytes(FixturePath(name));
    auto boxes = LocateAll(whole);
    ASSERT_GT(boxes.size(), 20u);
    for (const auto& box : boxes) {
      for (std::uint32_t size : {0u, 1u, 7u, static_cast<std::uint32_t>(box.size + 1), 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        auto bytes = whole;
        Put32(bytes, box.offset, size);
        OpenAndReadAll(bytes, "sized.mov");
      }
    }
  }
}

TEST(BadInput, ZeroAndHugeCountsInEveryTable) {
  struct Counted {
    const char* type;
    std::size_t countAt;  // offset of the count from the payload start
  };
  const Counted counted[] = {{"stts", 4}, {"ctts", 4}, {"stss", 4}, {"stsc", 4}, {"stsz", 8}, {"stco", 4},
                             {"co64", 4}, {"stsd", 4}, {"dref", 4}, {"elst", 4}, {"stz2", 8}};
  for (const char* name : {"h264_bframes.mp4", "timecode_df.mov", "dv_pal.mov"}) {
    auto whole = ReadFileBytes(FixturePath(name));
    auto boxes = LocateAll(whole);
    // 'elst' and 'dref' live one level further in; find them through their parents.
    for (const auto& parent : boxes) {
      if (parent.type == FourCC("edts") || parent.type == FourCC("dinf")) {
        Locate(whole, parent.payload, parent.offset + parent.size, boxes);
      }
    }
    int mutated = 0;
    for (const auto& box : boxes) {
      for (const auto& c : counted) {
        if (box.type != GetU32(reinterpret_cast<const std::uint8_t*>(c.type))) continue;
        for (std::uint32_t count : {0u, 1u, 0x10000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
          auto bytes = whole;
          Put32(bytes, box.payload + c.countAt, count);
          OpenAndReadAll(bytes, "counted.mov");
          ++mutated;
        }
        if (std::string(c.type) == "stsz") {  // a constant size that runs past the data
          auto bytes = whole;
          Put32(bytes, box.payload + 4, 0x7FFFFFFF);
          OpenAndReadAll(bytes, "constant.mov");
        }
      }
    }
    EXPECT_GT(mutated, 20) << name;
  }
}

TEST(BadInput, ChunkOffsetsPastTheEndLeaveOnlyTheSamplesThatAreThere) {
  MovieSpec spec;
  spec.frames = 6;
  auto bytes = MakeMovie(spec);
  auto boxes = LocateAll(bytes);
  auto stco = std::find_if(boxes.begin(), boxes.end(), [](const Located& b) { return b.type == FourCC("stco"); });
  ASSERT_NE(stco, boxes.end());
  // Chunk 4 of 6 placed past the end: its sample cannot be read, while the
  // samples after it can and stay.
  Put32(bytes, stco->payload + 8 + 4 * 3, static_cast<std::uint32_t>(bytes.size() + 10));
  std::size_t read = 0;
  ASSERT_EQ(OpenAndReadAll(bytes, "offsets.mov", &read), err::kNone);
  EXPECT_EQ(read, 5u);
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(WriteScratch("offsets.mov", bytes), 0, movie), err::kNone);
  const Media& media = movie->tracks.at(0)->media;
  EXPECT_EQ(media.SampleCount(), 6u);
  EXPECT_FALSE(media.samples.DataCut());
  SampleEntry sample;
  ASSERT_TRUE(media.samples.SampleAt(4, sample));
  std::vector<std::uint8_t> data;
  EXPECT_EQ(media.ReadSample(sample, data), err::kEndOfFile);
  // The last chunk past the end instead: the file ends there, and so does
  // the media.
  Put32(bytes, stco->payload + 8 + 4 * 3, GetU32(MakeMovie(spec).data() + stco->payload + 8 + 4 * 3));
  Put32(bytes, stco->payload + 8 + 4 * 5, static_cast<std::uint32_t>(bytes.size() + 10));
  ASSERT_EQ(OpenMovie(WriteScratch("offsets_last.mov", bytes), 0, movie), err::kNone);
  EXPECT_EQ(movie->tracks.at(0)->media.SampleCount(), 5u);
  EXPECT_TRUE(movie->tracks.at(0)->media.samples.DataCut());
}

TEST(BadInput, MissingBoxesLoseTheTrackOrTheMovie) {
  MovieSpec spec;
  auto whole = MakeMovie(spec);
  auto boxes = LocateAll(whole);
  struct Case {
    const char* type;
    Result result;
    int tracks;
  };
  const Case cases[] = {{"mvhd", err::kInvalidMovie, 0}, {"tkhd", err::kNone, 0}, {"mdhd", err::kNone, 0},
                        {"hdlr", err::kNone, 0},         {"stbl", err::kNone, 0}, {"stsd", err::kNone, 0},
                        {"stts", err::kNone, 0},         {"stco", err::kNone, 0}, {"dinf", err::kNone, 1},
                        {"moov", err::kNotAMovieFile, 0}};
  for (const auto& c : cases) {
    auto box = std::find_if(boxes.begin(), boxes.end(), [&](const Located& b) {
      return b.type == GetU32(reinterpret_cast<const std::uint8_t*>(c.type));
    });
    ASSERT_NE(box, boxes.end()) << c.type;
    // Renaming the box hides it from its reader and keeps every size right.
    auto bytes = whole;
    Put32(bytes, box->offset + 4, FourCC("skip"));
    std::string path = WriteScratch("missing.mov", bytes);
    std::unique_ptr<Movie> movie;
    EXPECT_EQ(OpenMovie(path, 0, movie), c.result) << c.type;
    if (movie) {
      EXPECT_EQ(movie->TrackCount(), c.tracks) << c.type;
    }
  }
}

// A table whose count names more entries than its box holds is refused
// with the track, whatever the form: reading on would make up the missing
// entries (as zero sizes, offsets or durations) and hand the host samples
// that are not in the file.
TEST(BadInput, CountsOfOneEntryMoreThanTheBoxHoldsLoseTheTrack) {
  struct Case {
    const char* type;
    std::size_t countAt;  // offset of the count from the payload start
    bool compact;
    std::uint8_t fieldSize;
    bool largeOffsets;
    std::uint8_t editVersion = 0;
  };
  const Case cases[] = {
      {"stsz", 8, false, 0, false}, {"stz2", 8, true, 16, false}, {"stz2", 8, true, 8, false},
      {"stts", 4, false, 0, false}, {"ctts", 4, false, 0, false}, {"stss", 4, false, 0, false},
      {"stsc", 4, false, 0, false}, {"stco", 4, false, 0, false}, {"co64", 4, false, 0, true},
      {"elst", 4, false, 0, false, 0}, {"elst", 4, false, 0, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.fieldSize) + " v" + std::to_string(c.editVersion));
    MovieSpec spec;
    spec.frameSizes = {90, 17, 200, 3, 128, 255};  // listed one by one, not one size for all
    spec.compactSizes = c.compact;
    spec.compactFieldSize = c.fieldSize;
    spec.largeOffsets = c.largeOffsets;
    spec.syncSamples = {1, 4};
    spec.displayOffsets = {0, 2, 1, 0, 2, 1};
    // Four edits of a frame each (24 units of the 600 movie), in the short
    // or the long form: enough entries that a check which took the long
    // entries for shorter ones would let one more through.
    spec.editVersion = c.editVersion;
    spec.editEntries = U32(4);
    for (std::uint32_t frame : {0u, 2u, 4u, 1u}) {
      spec.editEntries = c.editVersion == 1 ? Cat({spec.editEntries, U64(24), U64(frame), U32(0x10000)})
                                            : Cat({spec.editEntries, U32(24), U32(frame), U32(0x10000)});
    }
    const auto whole = MakeMovie(spec);
    std::unique_ptr<Movie> movie;
    ASSERT_EQ(OpenMovie(WriteScratch("counted-whole.mov", whole), 0, movie), err::kNone);
    ASSERT_EQ(movie->TrackCount(), 1);
    ASSERT_EQ(movie->IndTrack(1)->media.SampleCount(), 6u);

    auto boxes = LocateAll(whole);
    auto box = std::find_if(boxes.begin(), boxes.end(), [&](const Located& b) {
      return b.type == GetU32(reinterpret_cast<const std::uint8_t*>(c.type));
    });
    ASSERT_NE(box, boxes.end());
    auto bytes = whole;
    const std::uint32_t count = GetU32(bytes.data() + box->payload + c.countAt);
    Put32(bytes, box->payload + c.countAt, count + 1);
    EXPECT_EQ(OpenAndReadAll(bytes, "counted-one-more.mov"), err::kNone);
    movie.reset();
    ASSERT_EQ(OpenMovie(WriteScratch("counted-one-more.mov", bytes), 0, movie), err::kNone);
    EXPECT_EQ(movie->TrackCount(), 0);
  }
}

TEST(BadInput, FilesThatAreNotMoviesAtAll) {
  std::vector<std::vector<std::uint8_t>> files = {
      {},
      {0, 0, 0},
      Text("This is a text file, not a movie at all.\n"),
      Cat({U32(0x1F070000), Zeros(200)}),
      Box("ftyp", Cat({Text("isom"), U32(0), Text("isom")})),  // no movie box
      Cat({Box("ftyp", Cat({Text("isom"), U32(0)})), Box("mdat", Zeros(100))}),
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(OpenAndReadAll(files[i], "not-a-movie.bin"), err::kNotAMovieFile) << i;
  }
  std::unique_ptr<Movie> movie;
  EXPECT_EQ(OpenMovie(std::string(REELWICK_MEDIA_SCRATCH) + "/no-such-file.mov", 0, movie), err::kFileNotFound);
  EXPECT_EQ(MoviesError(), err::kFileNotFound);
  EXPECT_EQ(OpenMovie(std::string(), 0, movie), err::kBadFileName);
  EXPECT_EQ(OpenMovie(std::u16string(u"/tmp/\xD800x.mov"), 0, movie), err::kBadFileName);
  // A folder, a device and a pipe nobody writes to are refused by their
  // type, before a read (or, for the pipe, the open itself) could wait
  // forever; the open of each is one a hang here would stop the test at.
  const std::string pipe = std::string(REELWICK_MEDIA_SCRATCH) + "/no-writer.fifo";
  ::unlink(pipe.c_str());
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {std::string(REELWICK_MEDIA_SCRATCH), std::string("/dev/zero"), pipe}) {
    EXPECT_EQ(OpenMovie(path, 0, movie), err::kNotAFile) << path;
  }
  ::unlink(pipe.c_str());
}

TEST(BadInput, DamagedFragmentsFailTheOpenAndStrayOnesAreIgnored) {
  MovieSpec spec;
  spec.movieFirst = false;  // ftyp, mdat, moov: fragments can follow the movie box
  auto plain = MakeMovie(spec);
  auto boxes = LocateAll(plain);
  auto moov = std::find_if(boxes.begin(), boxes.end(), [](const Located& b) { return b.type == FourCC("moov"); });
  ASSERT_NE(moov, boxes.end());
  std::vector<std::uint8_t> before(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(moov->offset));
  std::vector<std::uint8_t> moovBytes(plain.begin() + static_cast<std::ptrdiff_t>(moov->offset),
                                      plain.begin() + static_cast<std::ptrdiff_t>(moov->offset + moov->size));
  auto withExtends = [&](bool declare) {
    auto grown = moovBytes;
    if (declare) {
      auto mvex = Box("mvex", Built([](BoxBuilder& b) { WriteTrackExtendsBox(b, TrackExtends{1, {1, 0, 0, 0}}); }));
      grown = Cat({grown, mvex});
      PutU32(grown.data(), static_cast<std::uint32_t>(grown.size()));
    }
    return grown;
  };
  // A run of sizes only, whose count may claim more than the two it gives.
  auto trun = [](std::uint32_t count) {
    return Box("trun", Cat({U32(0x000201), U32(count), U32(0), U32(1), U32(2)}));
  };
  auto tfhd = [](std::uint32_t trackId) {
    return Built([&](BoxBuilder& b) { WriteTrackFragmentHeaderBox(b, TrackFragmentHeader{0, trackId}); });
  };
  auto moof = [&](const std::vector<std::uint8_t>& traf) {
    return Box("moof", Cat({Box("mfhd", Cat({U32(0), U32(1)})), traf}));
  };
  struct Case {
    const char* what;
    bool declare;
    std::vector<std::uint8_t> fragment;
    Result result;
  };
  const Case cases[] = {
      {"a fragment with no track fragments", true, moof({}), err::kNone},
      {"a fragment of a movie that declares none", false, moof(Box("traf", Cat({tfhd(1), trun(2)}))), err::kNone},
      {"a track fragment without its header", true, moof(Box("traf", trun(2))), err::kInvalidMovie},
      {"a run claiming more samples than the file", true, moof(Box("traf", Cat({tfhd(1), trun(0x40000000)}))),
       err::kInvalidMovie},
      {"a run of a track the movie lacks", true, moof(Box("traf", Cat({tfhd(9), trun(2)}))), err::kNone},
  };
  for (const auto& c : cases) {
    auto bytes = Cat({before, withExtends(c.declare), c.fragment});
    std::size_t read = 0;
    EXPECT_EQ(OpenAndReadAll(bytes, "fragment.mp4", &read), c.result) << c.what;
    if (c.result == err::kNone) {
      EXPECT_EQ(read, spec.frames) << c.what;
    }
  }
}

TEST(BadInput, SixtyFourBitSizesAndBoxesThatRunToTheEnd) {
  MovieSpec spec;
  spec.movieFirst = false;
  auto bytes = MakeMovie(spec);
  auto boxes = LocateAll(bytes);
  auto moov = std::find_if(boxes.begin(), boxes.end(), [](const Located& b) { return b.type == FourCC("moov"); });
  ASSERT_NE(moov, boxes.end());
  // The last box with size 0 runs to the end of the file.
  auto toEnd = bytes;
  Put32(toEnd, moov->offset, 0);
  std::size_t read = 0;
  EXPECT_EQ(OpenAndReadAll(toEnd, "to-end.mov", &read), err::kNone);
  EXPECT_EQ(read, spec.frames);
  // The media data with a 64-bit size: the samples move 8 bytes on.
  auto mdat = std::find_if(boxes.begin(), boxes.end(), [](const Located& b) { return b.type == FourCC("mdat"); });
  ASSERT_NE(mdat, boxes.end());
  auto large = Cat({std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(mdat->offset)),
                    U32(1), Text("mdat"), U64(mdat->size + 8),
                    std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(mdat->payload), bytes.end())});
  for (const auto& box : LocateAll(large)) {
    if (box.type != FourCC("stco")) continue;
    std::uint32_t count = GetU32(large.data() + box.payload + 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::size_t at = box.payload + 8 + 4 * i;
      Put32(large, at, GetU32(large.data() + at) + 8);
    }
  }
  read = 0;
  EXPECT_EQ(OpenAndReadAll(large, "large.mov", &read), err::kNone);
  EXPECT_EQ(read, spec.frames);
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(WriteScratch("large-check.mov", large), 0, movie), err::kNone);
  SampleEntry sample;
  ASSERT_TRUE(movie->IndTrack(1)->media.samples.SampleAt(3, sample));
  std::vector<std::uint8_t> data;
  ASSERT_EQ(movie->IndTrack(1)->media.ReadSample(sample, data), err::kNone);
  EXPECT_EQ(data, std::vector<std::uint8_t>(spec.frameSize, 3));
}

TEST(BadInput, HugeSamplesOfDataThatIsNotThereAllocateNothing) {
  // Samples in another file that cannot be found, each claiming 2 GB: the
  // reads answer the reference's code without making room for the bytes.
  MovieSpec spec;
  spec.movieFirst = false;
  spec.dataReferenceUrl = "no-such-neighbour.mov";
  auto bytes = MakeMovie(spec);
  for (const auto& box : LocateAll(bytes)) {
    if (box.type == FourCC("stsz")) Put32(bytes, box.payload + 4, 0x7FFFFFFF);
  }
  std::string path = WriteScratch("huge-external.mov", bytes);
  largest = 0;
  watching = true;
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(path, 0, movie), err::kNone);
  SampleEntry sample;
  ASSERT_TRUE(movie->IndTrack(1)->media.samples.SampleAt(1, sample));
  EXPECT_EQ(sample.size, 0x7FFFFFFFu);
  std::vector<std::uint8_t> data;
  EXPECT_EQ(movie->IndTrack(1)->media.ReadSample(sample, data), err::kCouldNotResolveDataRef);
  watching = false;
  EXPECT_LE(largest.load(), std::size_t{1} << 20);
}

TEST(BadInput, TimeScalesOfZeroOrPastTheSignedRangeAreRefused) {
  MovieSpec spec;
  auto whole = MakeMovie(spec);
  auto boxes = LocateAll(whole);
  auto find = [&](const char* type) {
    return std::find_if(boxes.begin(), boxes.end(), [&](const Located& b) {
      return b.type == GetU32(reinterpret_cast<const std::uint8_t*>(type));
    });
  };
  // Both headers (version 0) keep the scale 12 bytes into their payload.
  for (std::uint32_t scale : {0u, 0x80000000u, 0xFFFFFFFFu}) {
    auto bytes = whole;
    Put32(bytes, find("mvhd")->payload + 12, scale);
    EXPECT_EQ(OpenAndReadAll(bytes, "movie-scale.mov"), err::kInvalidMovie) << scale;
    bytes = whole;
    Put32(bytes, find("mdhd")->payload + 12, scale);
    std::unique_ptr<Movie> movie;
    ASSERT_EQ(OpenMovie(WriteScratch("media-scale.mov", bytes), 0, movie), err::kNone) << scale;
    EXPECT_EQ(movie->TrackCount(), 0) << scale;  // the track goes, the movie stays
  }
}

TEST(BadInput, FragmentsUseTheTrackDefaultsWhenTheirRunsSayNothing) {
  // An empty track in the movie box, then one fragment whose run gives only
  // a count and a data offset: sizes and durations come from 'trex', the
  // base from the fragment itself.
  MovieSpec spec;
  spec.frames = 0;
  auto plain = MakeMovie(spec);
  auto boxes = LocateAll(plain);
  auto moov = std::find_if(boxes.begin(), boxes.end(), [](const Located& b) { return b.type == FourCC("moov"); });
  ASSERT_NE(moov, boxes.end());
  std::vector<std::uint8_t> moovBytes(plain.begin() + static_cast<std::ptrdiff_t>(moov->offset),
                                      plain.begin() + static_cast<std::ptrdiff_t>(moov->offset + moov->size));
  auto mvex = Box("mvex", Built([](BoxBuilder& b) { WriteTrackExtendsBox(b, TrackExtends{1, {1, 2, 100, 0}}); }));
  moovBytes = Cat({moovBytes, mvex});
  PutU32(moovBytes.data(), static_cast<std::uint32_t>(moovBytes.size()));
  auto head = Cat({std::vector<std::uint8_t>(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(moov->offset)),
                   moovBytes,
                   std::vector<std::uint8_t>(plain.begin() + static_cast<std::ptrdiff_t>(moov->offset + moov->size),
                                             plain.end())});
  auto makeMoof = [](std::uint32_t dataOffset) {
    // The base is the fragment's first byte; the run states only its count
    // and where its data starts.
    auto traf = Built([&](BoxBuilder& b) {
      const std::size_t at = b.Open(FourCC("traf"));
      WriteTrackFragmentHeaderBox(b, TrackFragmentHeader{kFragmentDefaultBaseIsMoof, 1});
      TrackRun run;
      run.flags = kRunDataOffset;
      run.dataOffset = static_cast<std::int32_t>(dataOffset);
      run.samples.resize(3);
      WriteTrackRunBox(b, run);
      b.Close(at);
    });
    return Box("moof", Cat({Box("mfhd", Cat({U32(0), U32(1)})), traf}));
  };
  std::uint32_t moofSize = static_cast<std::uint32_t>(makeMoof(0).size());
  std::vector<std::uint8_t> data;
  for (int i = 0; i < 3; ++i) data.insert(data.end(), 100, static_cast<std::uint8_t>(0x50 + i));
  auto bytes = Cat({head, makeMoof(moofSize + 8), Box("mdat", data)});
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(WriteScratch("defaults.mp4", bytes), 0, movie), err::kNone);
  ASSERT_EQ(movie->TrackCount(), 1);
  const Media& media = movie->IndTrack(1)->media;
  ASSERT_EQ(media.SampleCount(), 3u);
  EXPECT_EQ(media.Duration(), 6);
  for (std::uint32_t n = 1; n <= 3; ++n) {
    SampleEntry sample;
    ASSERT_TRUE(media.samples.SampleAt(n, sample));
    EXPECT_EQ(sample.decodeTime, 2 * (n - 1));
    std::vector<std::uint8_t> read;
    ASSERT_EQ(media.ReadSample(sample, read), err::kNone);
    EXPECT_EQ(read, std::vector<std::uint8_t>(100, static_cast<std::uint8_t>(0x50 + n - 1))) << n;
  }
}

// A flattened copy never replaces a file its movie reads from: neither the
// movie's own file nor a file its samples lie in. Both stay byte for byte,
// and the same copy under a new name is written.
TEST(BadInput, FlattenedCopiesRefuseTheFilesTheyRead) {
  const std::string scratch = REELWICK_MEDIA_SCRATCH;
  MovieSpec spec;
  spec.movieFirst = false;
  spec.dataReferenceUrl = "file://" + scratch + "/flatten-data.mov";
  const auto referring = MakeMovie(spec);
  const std::string dataPath = WriteScratch("flatten-data.mov", referring);
  const std::string moviePath = WriteScratch("flatten-referring.mov", referring);
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(moviePath, 0, movie), err::kNone);
  for (const std::string& path : {dataPath, moviePath, scratch + "/./flatten-data.mov"}) {
    ClearFileFailure();
    EXPECT_EQ(FlattenMovie(*movie, path, true), err::kDuplicateFileName) << path;
    EXPECT_EQ(LastFileFailure().code, err::kDuplicateFileName) << path;
    EXPECT_EQ(ReadFileBytes(path), referring) << path;
  }
  const std::string copy = scratch + "/flatten-copy.mov";
  std::remove(copy.c_str());
  ASSERT_EQ(FlattenMovie(*movie, copy, true), err::kNone);
  std::unique_ptr<Movie> flattened;
  ASSERT_EQ(OpenMovie(copy, 0, flattened), err::kNone);
  EXPECT_EQ(flattened->IndTrack(1)->media.SampleCount(), spec.frames);
}


}  // namespace
}  // namespace media::test
