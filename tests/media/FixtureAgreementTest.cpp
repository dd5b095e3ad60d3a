// The engine's view of every fixture against ffprobe's, saved beside each
// fixture by the script that made it: tracks, time scales, durations, codec
// tags, and per packet the size, file offset, duration, decode time and key
// flag.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

extern "C" {
#include <libavutil/md5.h>
}

#include "media/movie/Descriptions.h"
#include "media/movie/MovieSource.h"
#include "tests/media/JsonValue.h"
#include "tests/media/TestFiles.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/KnownFaults.h"

namespace media::test {
namespace {

std::vector<std::string> FixturesWithProbes() {
  const std::string suffix = ".ffprobe.json";
  std::vector<std::string> names;
  for (const std::string& probe : reelwick::testfiles::FixtureNames(REELWICK_FIXTURES, {suffix})) {
    names.push_back(probe.substr(0, probe.size() - suffix.size()));
  }
  return names;
}

std::string FourCCText(std::uint32_t code) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(code >> shift));
  return out;
}

// Sound whose table samples are single frames: PCM, u-law and A-law, and
// IMA ADPCM (whose frames come in blocks of 64).
bool IsUncompressedSound(const Media& media) {
  static const char* kFormats[] = {"twos", "sowt", "raw ", "in24", "in32", "fl32", "fl64", "lpcm", "ulaw", "alaw",
                                   "ima4"};
  std::string format = FourCCText(media.DescriptionFormat(1));
  return media.handlerType == FourCC("soun") &&
         std::any_of(std::begin(kFormats), std::end(kFormats), [&](const char* f) { return format == f; });
}

// How such sound is stored: blocks of `frames` frames of `bytes` bytes (a
// block is one frame for PCM). The table's sample size gives a PCM frame's
// bytes, except where the file keeps the old rule for sound (as
// libquicktime does): every table sample of size 1, the bytes in the
// description. `tableSized` when the table's sizes are the frames' own.
struct SoundBlocks {
  std::uint64_t frames = 0;
  std::uint64_t bytes = 0;
  bool tableSized = false;
};

SoundBlocks SoundBlocksOf(const Media& media) {
  SampleEntry first;
  if (!media.samples.SampleAt(1, first)) return {};
  StreamDescription sound{};
  if (ReadStreamDescription(media.descriptions[0], sound) != err::kNone) return {};
  if (sound.formatId == FourCC("ima4")) return {sound.framesPerPacket, sound.bytesPerPacket, false};
  if (first.size != 1) return {1, first.size, true};
  return {1, sound.bytesPerFrame, sound.bytesPerFrame == 1};
}

// Where table sample `n` of such sound lies in the file. Under the old rule
// the table places only the first sample of each chunk; the blocks of a
// chunk follow each other from there.
std::uint64_t SoundSampleOffset(const Media& media, std::uint32_t n, const SoundBlocks& blocks) {
  SampleEntry sample;
  if (!media.samples.SampleAt(n, sample)) return 0;
  if (blocks.tableSized) return sample.offset;
  std::uint32_t first = n;
  SampleEntry before;
  while (first > 1 && media.samples.SampleAt(first - 1, before) && before.chunk == sample.chunk) --first;
  SampleEntry head;
  media.samples.SampleAt(first, head);
  return head.offset + (n - first) / blocks.frames * blocks.bytes;
}

// The frames a packet of such sound covers: what its size holds. ffmpeg
// gives a chunk shorter than one block as an empty packet; its duration
// (the media's time scale is the sample rate) counts its frames.
std::uint64_t PacketFrames(const JsonValue& packet, const SoundBlocks& blocks) {
  const auto size = static_cast<std::uint64_t>(packet["size"].Int());
  if (size == 0 && packet.Has("duration")) return static_cast<std::uint64_t>(packet["duration"].Int());
  return size / blocks.bytes * blocks.frames;
}

// Where the first edit that plays media starts in it.
std::int64_t EditMediaStart(const Track& track) {
  for (const Edit& edit : track.edits) {
    if (edit.mediaTime >= 0) return edit.mediaTime;
  }
  return 0;
}

class FixtureAgreement : public ::testing::TestWithParam<std::string> {};

// The engine's tracks and samples of the movie at `path` against ffprobe's
// streams and packets for the same file.
void ExpectAgreement(const std::string& path, const JsonValue& probe, bool compareDurations) {
  const std::string name = path;
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(path, 0, movie), err::kNone) << name;
  const bool rawDV = name.size() > 3 && name.compare(name.size() - 3, 3, ".dv") == 0;

  const auto& streams = probe["streams"].items;
  // ffprobe shows the DV stream's audio as a stream of its own; the engine
  // describes it with a sound track when the frames carry sound.
  ASSERT_EQ(static_cast<std::size_t>(movie->TrackCount()), streams.size()) << name;

  // Packets per stream, in file order as ffprobe lists them.
  std::map<long long, std::vector<const JsonValue*>> packets;
  for (const auto& packet : probe["packets"].items) packets[packet["stream_index"].Int()].push_back(&packet);

  for (std::size_t s = 0; s < streams.size(); ++s) {
    SCOPED_TRACE(name + " stream " + std::to_string(s));
    const JsonValue& stream = streams[s];
    const Track& track = *movie->IndTrack(static_cast<std::int32_t>(s + 1));
    const Media& media = track.media;
    const auto& list = packets[static_cast<long long>(s)];
    if (rawDV) {
      if (stream["codec_type"].Str() != "video") continue;
      // Every packet a whole frame, at the offset and of the size the engine gives.
      ASSERT_EQ(list.size(), media.SampleCount());
      for (std::size_t i = 0; i < list.size(); ++i) {
        SampleEntry sample;
        ASSERT_TRUE(media.samples.SampleAt(static_cast<std::uint32_t>(i + 1), sample));
        EXPECT_EQ((*list[i])["size"].Int(), sample.size) << "packet " << i;
        EXPECT_EQ((*list[i])["pos"].Int(), static_cast<long long>(sample.offset)) << "packet " << i;
      }
      continue;
    }

    EXPECT_EQ(stream["id"].Int(), track.id);
    EXPECT_EQ(stream["time_base"].Str(), "1/" + std::to_string(media.timeScale));
    EXPECT_EQ(stream["codec_tag_string"].Str(), FourCCText(media.DescriptionFormat(1)));
    // (ffprobe counts only the movie box's samples of a fragmented file.)
    if (stream.Has("nb_frames") && compareDurations) {
      EXPECT_EQ(stream["nb_frames"].Int(), media.SampleCount());
    }
    // ffprobe's duration is the track's, in the media's scale.
    std::int64_t trackInMedia = Movie::ConvertTime(track.Duration(), movie->TimeScale(), media.timeScale);
    if (compareDurations) {
      EXPECT_NEAR(static_cast<double>(stream["duration_ts"].Int()), static_cast<double>(trackInMedia),
                  media.timeScale / static_cast<double>(movie->TimeScale()) + 1);
    }

    if (IsUncompressedSound(media)) {
      // ffmpeg hands uncompressed sound over in runs of samples: each
      // packet must start where the engine puts the sample that begins it,
      // and together they cover every sample.
      const SoundBlocks blocks = SoundBlocksOf(media);
      ASSERT_GT(blocks.bytes, 0u);
      std::uint64_t sampleNumber = 1;
      for (std::size_t i = 0; i < list.size(); ++i) {
        SampleEntry sample;
        ASSERT_TRUE(media.samples.SampleAt(static_cast<std::uint32_t>(sampleNumber), sample)) << "packet " << i;
        EXPECT_EQ((*list[i])["pos"].Int(), static_cast<long long>(SoundSampleOffset(media, sample.number, blocks)))
            << "packet " << i;
        // ffmpeg sizes a packet as its whole blocks (a chunk's last
        // partial block it leaves out).
        const std::uint64_t frames = PacketFrames(*list[i], blocks);
        EXPECT_EQ(static_cast<std::uint64_t>((*list[i])["size"].Int()), frames / blocks.frames * blocks.bytes)
            << "packet " << i;
        sampleNumber += frames;
      }
      EXPECT_EQ(sampleNumber - 1, media.SampleCount());
      continue;
    }

    // ffprobe lists no packets for the chapter text it shows as data.
    if (list.empty() && stream["codec_type"].Str() == "data") continue;
    ASSERT_EQ(list.size(), media.SampleCount());
    const long long firstDts = list.empty() ? 0 : (*list[0])["dts"].Int();
    for (std::size_t i = 0; i < list.size(); ++i) {
      const JsonValue& packet = *list[i];
      SampleEntry sample;
      ASSERT_TRUE(media.samples.SampleAt(static_cast<std::uint32_t>(i + 1), sample));
      EXPECT_EQ(packet["size"].Int(), sample.size) << "packet " << i;
      EXPECT_EQ(packet["pos"].Int(), static_cast<long long>(sample.offset)) << "packet " << i;
      EXPECT_EQ(packet["dts"].Int() - firstDts, sample.decodeTime) << "packet " << i;
      // In a fragmented file ffmpeg reports the codec's frame length, not
      // the run's durations; the decode times above carry the comparison.
      const bool last = i + 1 == list.size();
      if (packet.Has("duration") && compareDurations && !(last && movie->fileInfo.fragmented)) {
        // ffmpeg cuts the last packet short where the track's edit ends.
        const std::int64_t expected =
            last && track.hasEditList ? std::min<std::int64_t>(sample.duration, trackInMedia + EditMediaStart(track) -
                                                                                    sample.decodeTime)
                                      : sample.duration;
        EXPECT_NEAR(static_cast<double>(packet["duration"].Int()), static_cast<double>(expected), last ? 1 : 0)
            << "packet " << i;
      }
      // Display time against ffprobe's pts: both shifted by the same amount.
      if (packet.Has("pts")) {
        const JsonValue& head = *list[0];
        EXPECT_EQ((packet["pts"].Int() - packet["dts"].Int()) - (head["pts"].Int() - head["dts"].Int()),
                  sample.displayOffset - media.samples.DisplayOffsetOf(1))
            << "packet " << i;
      }
      EXPECT_EQ(packet["flags"].Str().find('K') != std::string::npos, sample.sync) << "packet " << i;
    }
  }
}

TEST_P(FixtureAgreement, TracksAndPacketsMatchFfprobe) {
  reelwick::testfiles::CompareAllowingKnownFault(GetParam(), "agreement: tracks and packets as ffprobe", [&] {
    JsonValue probe;
    ASSERT_TRUE(ReadJsonFile(FixturePath(GetParam() + ".ffprobe.json"), probe)) << GetParam();
    ExpectAgreement(FixturePath(GetParam()), probe, true);
  });
}

// Fragmented files made here by the ffmpeg command from a fixture, read
// with their fragments merged, against ffprobe on the same file.
TEST(FragmentedFiles, FragmentsMergeIntoTheSampleTables) {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0 || std::system("ffprobe -version > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no ffmpeg";
  }
  std::filesystem::create_directories(REELWICK_MEDIA_SCRATCH);
  int made = 0;
  for (const char* flags : {"frag_keyframe+empty_moov", "frag_keyframe", "frag_every_frame+default_base_moof",
                            "frag_keyframe+empty_moov+separate_moof"}) {
    std::string out = std::string(REELWICK_MEDIA_SCRATCH) + "/fragmented-" + std::to_string(made++) + ".mp4";
    std::string make = "ffmpeg -v error -y -i '" + FixturePath("h264_bframes.mp4") + "' -c copy -movflags " + flags +
                       " '" + out + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    std::string probePath = out + ".json";
    std::string probeCommand = "ffprobe -v error -show_streams -show_packets -of json '" + out + "' > '" + probePath + "'";
    ASSERT_EQ(std::system(probeCommand.c_str()), 0);
    JsonValue probe;
    ASSERT_TRUE(ReadJsonFile(probePath, probe));
    SCOPED_TRACE(flags);
    ExpectAgreement(out, probe, false);
    std::unique_ptr<Movie> movie;
    ASSERT_EQ(OpenMovie(out, 0, movie), err::kNone);
    EXPECT_TRUE(movie->fileInfo.fragmented);
    EXPECT_EQ(movie->IndTrack(1)->media.SampleCount(), 25u);
  }
}

TEST_P(FixtureAgreement, SampleBytesAreTheFileBytesAtTheSampleOffsets) {
  const std::string name = GetParam();
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(FixturePath(name), 0, movie), err::kNone);
  auto file = ReadFileBytes(FixturePath(name));
  for (const auto& track : movie->tracks) {
    const Media& media = track->media;
    std::uint32_t count = std::min<std::uint32_t>(media.SampleCount(), 64);
    for (std::uint32_t n = 1; n <= count; ++n) {
      SampleEntry sample;
      ASSERT_TRUE(media.samples.SampleAt(n, sample));
      std::vector<std::uint8_t> bytes;
      ASSERT_EQ(media.ReadSample(sample, bytes), err::kNone);
      ASSERT_LE(sample.offset + sample.size, file.size());
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(sample.offset)))
          << name << " track " << track->id << " sample " << n;
    }
  }
}

// The bytes of every sample against the MD5 ffprobe computes of each packet
// it reads from the same file.
TEST_P(FixtureAgreement, SampleBytesHashAsFfprobeHashesThePackets) {
  const std::string name = GetParam();
  reelwick::testfiles::CompareAllowingKnownFault(name, "agreement: sample bytes as ffprobe's packets", [&] {
  // A raw DV stream's sound lives inside the frames: only its pictures are
  // packets of their own.
  const bool rawDV = name.size() > 3 && name.compare(name.size() - 3, 3, ".dv") == 0;
  if (std::system("ffprobe -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffprobe";
  std::filesystem::create_directories(REELWICK_MEDIA_SCRATCH);
  std::string flat = name;
  std::replace(flat.begin(), flat.end(), '/', '_');
  std::string hashes = std::string(REELWICK_MEDIA_SCRATCH) + "/" + flat + ".hashes.json";
  std::string command = "ffprobe -v error -show_packets -show_data_hash md5 -of json '" + FixturePath(name) +
                        "' > '" + hashes + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  JsonValue probe;
  ASSERT_TRUE(ReadJsonFile(hashes, probe));
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(FixturePath(name), 0, movie), err::kNone);
  std::map<long long, std::uint32_t> next;  // stream -> next sample number
  int compared = 0;
  for (const auto& packet : probe["packets"].items) {
    long long stream = packet["stream_index"].Int();
    if (rawDV && packet["codec_type"].Str() != "video") continue;
    const Track* track = movie->IndTrack(static_cast<std::int32_t>(stream + 1));
    ASSERT_NE(track, nullptr);
    std::uint32_t& number = next[stream];
    ++number;
    SampleEntry sample;
    ASSERT_TRUE(track->media.samples.SampleAt(number, sample)) << name << " stream " << stream;
    if (IsUncompressedSound(track->media)) {
      // ffmpeg hands a run of these samples over as one packet: read the
      // run from where its first sample lies.
      const SoundBlocks blocks = SoundBlocksOf(track->media);
      ASSERT_GT(blocks.bytes, 0u) << name;
      const auto run = static_cast<std::uint32_t>(PacketFrames(packet, blocks));
      sample.offset = SoundSampleOffset(track->media, number, blocks);
      sample.size = static_cast<std::uint32_t>(packet["size"].Int());
      number += run - 1;
    }
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(track->media.ReadSample(sample, bytes), err::kNone);
    std::uint8_t digest[16];
    av_md5_sum(digest, bytes.data(), static_cast<int>(bytes.size()));
    char text[40];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    EXPECT_EQ(packet["data_hash"].Str(), "MD5:" + std::string(text)) << name << " stream " << stream << " sample " << number;
    ++compared;
  }
  EXPECT_GT(compared, 0) << name;
  });
}

// The list walks the ffmpeg command's files and the second writer's alike:
// a walk that missed a folder would leave its files unchecked.
TEST(FixtureList, HoldsTheFilesOfBothWriters) {
  const std::vector<std::string> names = FixturesWithProbes();
  for (const char* name : {"dv_pal.mov", "h264_open_gop.mp4", "gstreamer/h264_qtmux.mov", "gstreamer/dv_ntsc.dv"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureAgreement, ::testing::ValuesIn(FixturesWithProbes()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string id = param.param;
                           for (auto& c : id) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return id;
                         });

}  // namespace
}  // namespace media::test
