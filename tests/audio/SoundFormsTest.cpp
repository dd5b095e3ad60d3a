// Sound in the forms other writers store it, checked against ffmpeg's
// decode channel by channel and against ffprobe's rate and length:
// libquicktime's version 0 descriptions (IMA 4:1 whose sample table counts
// frames, rates above 65535 Hz wrapped in the 16.16 field, every PCM form it
// writes, six channels), and edits that end inside a compressed sample.
// The files are made here, at test time, by libquicktime and the ffmpeg
// command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/ReferenceHost.h"
#include "media/audio/MovieAudioExtraction.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "media/movie/SoundDescription.h"
#include "platform/quillon/Dir.h"
#include "plugin/audio/AudioImport.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/movie/FileInfo.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/Movies.h"
#include "tests/audio/AudioPeer.h"
#include "tests/support/FileBytes.h"

namespace reelwick::audiotest {
namespace {

using Channels = std::vector<std::vector<float>>;
using testfiles::FourCC;

class QuickTimeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string prefs = ScratchDir() + "/prefs";
    quillon::filesupport::Dir::SetPrefDir(std::u16string(prefs.begin(), prefs.end()));
    ASSERT_TRUE(StartQuickTime());
  }
  void TearDown() override { StopQuickTime(); }
};
::testing::Environment* const kQuickTimeEnvironment = ::testing::AddGlobalTestEnvironment(new QuickTimeEnvironment);

std::string Output(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe.get())) out += chunk;
  return out;
}

// A file of libquicktime's: lqt_write audio OUT ARGS.
std::string LqtWrite(const std::string& name, const std::string& args) {
  const std::string path = ScratchDir() + "/" + name;
  EXPECT_TRUE(RunShell(std::string(REELWICK_LQT_WRITE) + " audio '" + path + "' " + args + " >/dev/null 2>&1"))
      << name << ": " << args;
  return path;
}

// The first sound stream as ffprobe reads it: the time base's denominator
// (the media's time scale) and the length in it. ffprobe's own sample_rate
// repeats a version 0 description's field, wrapped above 65535 Hz.
struct Probed {
  long scale = 0;
  long length = 0;
};
Probed Probe(const std::string& path) {
  const std::string out = Output("ffprobe -v error -select_streams a:0 -show_entries stream=time_base,duration_ts "
                                 "-of default=noprint_wrappers=1 '" + path + "'");
  Probed p;
  std::sscanf(out.c_str() + out.find("time_base=1/"), "time_base=1/%ld", &p.scale);
  std::sscanf(out.c_str() + out.find("duration_ts="), "duration_ts=%ld", &p.length);
  return p;
}

// libquicktime reading its own file: rate, channels, length.
struct LqtRead {
  long rate = 0;
  int channels = 0;
  long length = 0;
};
LqtRead ReadWithLqt(const std::string& path) {
  LqtRead r;
  std::sscanf(Output(std::string(REELWICK_LQT_READ) + " '" + path + "'").c_str(), "%ld %d %ld", &r.rate, &r.channels,
              &r.length);
  return r;
}

// Everything the engine's extraction delivers: every channel discrete, at
// the extraction's own rate.
struct Extracted {
  double rate = 0;
  std::int64_t end = 0;
  Channels channels;
};
Extracted Extract(const std::string& path) {
  Extracted out;
  std::unique_ptr<media::Movie> movie;
  EXPECT_EQ(media::OpenMovie(path, 0, movie), media::err::kNone) << path;
  if (!movie) return out;
  std::unique_ptr<media::MovieAudioExtraction> extraction;
  EXPECT_EQ(media::MovieAudioExtraction::Begin(movie.get(), 0, extraction), media::err::kNone) << path;
  if (!extraction) return out;
  extraction->SetAllChannelsDiscrete(true);
  media::ExtractionFormat format = extraction->Format();
  format.formatFlags = media::kExtractionFlagIsFloat | media::kExtractionFlagIsNonInterleaved;
  format.channelsPerFrame = extraction->SourceChannels();
  format.bytesPerFrame = format.bytesPerPacket = 4;
  EXPECT_EQ(extraction->SetFormat(format), media::err::kNone);
  out.rate = extraction->Format().sampleRate;
  out.end = extraction->EndFrame();
  out.channels.assign(format.channelsPerFrame, {});
  for (int guard = 0; guard < 100000; ++guard) {
    constexpr std::uint32_t kBlock = 8192;
    Channels part(format.channelsPerFrame, std::vector<float>(kBlock));
    std::vector<media::ExtractionBuffer> buffers(format.channelsPerFrame);
    for (std::size_t c = 0; c < part.size(); ++c) buffers[c] = {1, kBlock * 4, part[c].data()};
    std::uint32_t got = kBlock;
    std::uint32_t flags = 0;
    EXPECT_EQ(extraction->Fill(got, buffers, flags), media::err::kNone);
    for (std::size_t c = 0; c < part.size(); ++c)
      out.channels[c].insert(out.channels[c].end(), part[c].begin(), part[c].begin() + got);
    if ((flags & media::kExtractionComplete) != 0 || got == 0) break;
  }
  return out;
}

// Frames where `ours` and `peer` differ by more than `tolerance` (0: not
// bit for bit), over the first `frames`.
std::size_t Differences(const std::vector<float>& ours, const std::vector<float>& peer, std::size_t frames,
                        double tolerance) {
  std::size_t bad = 0;
  for (std::size_t i = 0; i < frames && i < ours.size() && i < peer.size(); ++i) {
    const double d = std::fabs(static_cast<double>(ours[i]) - peer[i]);
    if (tolerance == 0 ? ours[i] != peer[i] : d > tolerance) ++bad;
  }
  return bad;
}

// The sound as a host gets it: described by the file information selector,
// then read in pieces from frame 0 through the audio selector.
struct HostRead {
  std::int32_t describeCode = -1;
  std::int32_t sampleRate = 0;
  std::int64_t sampleCount = 0;
  Channels channels;
};
HostRead ReadAsHost(const std::string& path) {
  HostRead out;
  Reelwick object;
  object.SetContext(refhost::ReferenceHost::Instance().Context());
  const std::u16string wide(path.begin(), path.end());
  host::PathRecord pathRecord{};
  pathRecord.path = wide.c_str();
  host::FileInfoRecord info{};
  info.object = &object;
  out.describeCode = SelGetInfo(&object, refhost::ReferenceHost::Instance().Context(), &pathRecord, &info);
  out.sampleRate = object.audioSampleRate;
  out.sampleCount = object.audioSampleCount;
  const std::uint32_t channels = object.audioSingleChannel ? 1 : object.audioFormat.mChannelsPerFrame;
  if (out.describeCode == 0 && object.hasAudio && channels > 0) {
    out.channels.assign(channels, {});
    constexpr std::uint32_t kPiece = 5000;
    Channels piece(channels, std::vector<float>(kPiece));
    std::vector<float*> pointers(channels);
    for (std::uint32_t c = 0; c < channels; ++c) pointers[c] = piece[c].data();
    for (std::int64_t at = 0; at < out.sampleCount; at += kPiece) {
      host::AudioRequestRecord record{};
      record.position = at;
      record.size = kPiece;
      record.buffers = pointers.data();
      record.object = &object;
      EXPECT_EQ(SelGetAudio(&object, &record), 0) << path << " at " << at;
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kPiece, out.sampleCount - at));
      for (std::uint32_t c = 0; c < channels; ++c)
        out.channels[c].insert(out.channels[c].end(), piece[c].begin(), piece[c].begin() + n);
    }
  }
  ReleaseAudio(object);
  if (object.movie) qt::DisposeMovie(object.movie);
  object.movie = nullptr;
  return out;
}

// ffmpeg's decode of the first sound stream. Its muxer complains of the
// timestamps of IMA 4:1 in version 0 descriptions, which change nothing of
// the samples: it is told to be quiet.
Channels Decode(const std::string& path, int channels) { return FfmpegDecode(path, 0, channels, "-v quiet"); }

struct FormCase {
  const char* name;
  const char* args;  // lqt_write audio OUT ...: codec, channels, rate, frames, bits, parameters
  int channels;
  double tolerance;  // against ffmpeg; 0: bit for bit
};

// Every sound form libquicktime writes, mono, stereo and six channels, at
// rates from 8 to 192 kHz. Its descriptions are version 0 (rates above
// 65535 Hz wrapped: 96000 stored as 30464, 192000 as 60928) except 'lpcm',
// which is version 2. IMA 4:1 is lossy but libavcodec's decode is
// deterministic: the same bits.
const FormCase kForms[] = {
    {"ima4 stereo", "ima4 2 48000 48000", 2, 1e-6},
    {"ima4 stereo in chunks of 4096 frames", "ima4 2 48000 48000 16 chunk_frames=4096", 2, 1e-6},
    {"ima4 mono in chunks of 1000 frames", "ima4 1 44100 22050 16 chunk_frames=1000", 1, 1e-6},
    {"ima4 mono, a short last packet", "ima4 1 22050 22050", 1, 1e-6},
    {"ima4 at 96 kHz", "ima4 2 96000 48000", 2, 1e-6},
    {"ima4 mono at 8 kHz", "ima4 1 8000 4000", 1, 1e-6},
    {"twos at 96 kHz", "twos 2 96000 48000", 2, 0},
    {"sowt at 192 kHz", "sowt 1 192000 48000", 1, 0},
    {"twos 8-bit", "twos 2 44100 22050 8", 2, 0},
    {"twos 16-bit mono", "twos 1 8000 4000", 1, 0},
    {"sowt", "sowt 2 48000 24000", 2, 0},
    {"raw 8-bit", "rawaudio 2 48000 24000 8", 2, 0},
    {"ulaw", "ulaw 2 44100 22050", 2, 0},
    {"alaw at 96 kHz", "alaw 1 96000 48000", 1, 0},
    {"in24", "in24 2 48000 24000", 2, 0},
    {"in24 little-endian", "in24 2 48000 24000 16 pcm_little_endian=1", 2, 0},
    {"in32 at 96 kHz", "in32 2 96000 48000", 2, 0},
    {"fl32", "fl32 2 44100 22050", 2, 0},
    {"fl32 little-endian", "fl32 2 48000 24000 16 pcm_little_endian=1", 2, 0},
    {"fl64", "fl64 1 48000 24000", 1, 0},
    {"lpcm 16-bit", "lpcm 2 48000 24000", 2, 0},
    {"lpcm 24-bit little-endian", "lpcm 2 48000 24000 16 'pcm_format=Integer (24 bit)' pcm_little_endian=1", 2, 0},
    {"lpcm float at 96 kHz", "lpcm 2 96000 48000 16 'pcm_format=Float (32 bit)'", 2, 0},
    {"twos six channels", "twos 6 44100 22050", 6, 0},
    {"ulaw six channels at 96 kHz", "ulaw 6 96000 48000", 6, 0},
};

// Through the engine: the rate is the media's time scale (ffprobe's time
// base), the length ffprobe's and libquicktime's, and every channel
// ffmpeg's decode. ffmpeg leaves out an IMA 4:1 packet that holds fewer than
// 64 frames at the end; everything before it is compared.
TEST(SoundForms, LibquicktimeFormsEqualFfmpegChannelByChannel) {
  int index = 0;
  for (const FormCase& c : kForms) {
    SCOPED_TRACE(c.name);
    const std::string path = LqtWrite("form" + std::to_string(index++) + ".mov", c.args);
    const Probed probed = Probe(path);
    ASSERT_GT(probed.scale, 0) << "ffprobe finds no sound";
    const Extracted ours = Extract(path);
    ASSERT_EQ(ours.channels.size(), static_cast<std::size_t>(c.channels));
    EXPECT_EQ(ours.rate, static_cast<double>(probed.scale));
    EXPECT_EQ(ours.end, probed.length);
    EXPECT_EQ(static_cast<long>(ours.channels[0].size()), probed.length);
    EXPECT_EQ(ReadWithLqt(path).length, probed.length);
    const Channels peer = Decode(path, c.channels);
    ASSERT_FALSE(peer.empty() || peer[0].empty()) << "ffmpeg decodes nothing";
    const std::size_t frames = peer[0].size();
    EXPECT_LE(frames, ours.channels[0].size());
    EXPECT_GT(frames + 64, ours.channels[0].size());
    for (int k = 0; k < c.channels; ++k) {
      EXPECT_EQ(Differences(ours.channels[static_cast<std::size_t>(k)], peer[static_cast<std::size_t>(k)], frames,
                            c.tolerance),
                0u)
          << "channel " << k;
    }
  }
}

// The same files as a host reads them: the rate it is told is the media's
// (96000, not the wrapped 30464), the length ffprobe's, and each channel's
// samples ffmpeg's. (Files of more than two channels go to a host as a 5.1
// mix or one channel a sequence, which the audio import tests cover.)
TEST(SoundForms, AHostIsToldTheRateAndGetsTheSamples) {
  int index = 0;
  for (const FormCase& c : kForms) {
    SCOPED_TRACE(c.name);
    const std::string path = LqtWrite("host" + std::to_string(index++) + ".mov", c.args);
    if (c.channels > 2) continue;
    const Probed probed = Probe(path);
    const HostRead host = ReadAsHost(path);
    ASSERT_EQ(host.describeCode, 0);
    EXPECT_EQ(host.sampleRate, probed.scale);
    EXPECT_EQ(host.sampleCount, probed.length);
    ASSERT_EQ(host.channels.size(), static_cast<std::size_t>(c.channels));
    const Channels peer = Decode(path, c.channels);
    ASSERT_FALSE(peer.empty());
    for (int k = 0; k < c.channels; ++k) {
      EXPECT_EQ(Differences(host.channels[static_cast<std::size_t>(k)], peer[static_cast<std::size_t>(k)],
                            peer[0].size(), c.tolerance),
                0u)
          << "channel " << k;
    }
  }
}

// libavcodec's IMA 4:1 decoder takes one or two channels; a packet holds
// one block a channel, each with its own predictor, so a six-channel file
// decodes a channel at a time. ffmpeg refuses the file, so each channel is
// checked against ffmpeg's decode of a mono file that libquicktime made of
// the same tone (its encoder keeps every channel's state apart, so the
// blocks are the same bytes).
TEST(SoundForms, SixChannelIma4DecodesEveryChannel) {
  const std::string six = LqtWrite("ima4_six.mov", "ima4 6 44100 22050");
  const Extracted ours = Extract(six);
  ASSERT_EQ(ours.channels.size(), 6u);
  EXPECT_EQ(ours.end, ReadWithLqt(six).length);
  EXPECT_EQ(ours.end, 22050);
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const std::string mono =
        LqtWrite("ima4_mono" + std::to_string(k) + ".mov", "ima4 1 44100 22050 16 first_tone=" + std::to_string(k));
    const Channels peer = Decode(mono, 1);
    ASSERT_FALSE(peer.empty() || peer[0].empty());
    EXPECT_EQ(peer[0].size(), 22016u) << "whole packets";
    EXPECT_EQ(Differences(ours.channels[static_cast<std::size_t>(k)], peer[0], peer[0].size(), 0), 0u);
  }
}

// Where a version 0 or 1 description's 16.16 field stands for a rate above
// 65535 Hz: only where it is exactly the low 16 bits of the media's time
// scale, a whole number, and the time scale is above what the field holds.
TEST(SoundForms, WrappedRatesComeFromTheTimeScale) {
  struct Case {
    std::uint32_t field;  // 16.16
    std::uint32_t scale;
    double rate;
  };
  const Case cases[] = {
      {30464u << 16, 96000, 96000},          {60928u << 16, 192000, 192000},  {0, 65536, 65536},
      {30464u << 16, 0, 30464},              {30464u << 16, 30464, 30464},    {48000u << 16, 48000, 48000},
      {30464u << 16, 96001, 30464},          {(30464u << 16) | 0x8000, 96000, 30464.5},
      {22050u << 16, 96000, 22050},          {1u << 16, 65537, 65537},        {44100u << 16, 44100 + 65536, 109636},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(media::SoundRateInMedia(c.field, c.scale), c.rate) << (c.field >> 16) << " in " << c.scale;
  }
}

// A copy of libquicktime's file with the movie box moved before the media
// data (chunk offsets moved with it) and then cut `keep` bytes into the
// data: what a copy broken off part way leaves, with the table still there.
std::string CutAfterMovieBox(const std::string& path, const std::string& name, std::size_t keep,
                             std::size_t& dataStart) {
  const auto bytes = testfiles::ReadBytes(path);
  const auto moov = testfiles::FindBoxes(bytes, {FourCC("moov")});
  const auto mdat = testfiles::FindBoxes(bytes, {FourCC("mdat")});
  EXPECT_EQ(moov.size(), 1u);
  EXPECT_EQ(mdat.size(), 1u);
  if (moov.size() != 1 || mdat.size() != 1 || moov[0].at < mdat[0].at) return {};
  std::vector<std::uint8_t> box(bytes.begin() + static_cast<std::ptrdiff_t>(moov[0].at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(moov[0].End()));
  for (const auto& stco : testfiles::FindBoxes(box, {FourCC("moov"), FourCC("trak"), FourCC("mdia"), FourCC("minf"),
                                                     FourCC("stbl"), FourCC("stco")})) {
    const std::uint32_t count = testfiles::GetU32(box, stco.Payload() + 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t at = stco.Payload() + 8 + 4 * std::size_t{i};
      testfiles::PutU32(box, at, testfiles::GetU32(box, at) + static_cast<std::uint32_t>(box.size()));
    }
  }
  std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(mdat[0].at));
  out.insert(out.end(), box.begin(), box.end());
  dataStart = out.size() + mdat[0].header;
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(mdat[0].at),
             bytes.begin() + static_cast<std::ptrdiff_t>(mdat[0].End()));
  out.resize(std::min(out.size(), dataStart + keep));
  const std::string cut = ScratchDir() + "/" + name;
  testfiles::WriteBytes(cut, out);
  return cut;
}

// A table that counts IMA 4:1 frames gives each frame a stored size of 1,
// which is not its bytes: a cut file keeps the frames of the packets it
// holds whole (34 bytes a channel for 64 frames), and an uncut mono file all
// of its frames (which the stored sizes would have put past its end).
TEST(SoundForms, CutFramesCountedFilesKeepTheirWholePackets) {
  struct Case {
    const char* args;
    std::uint32_t channels;
    std::size_t keep;       // bytes of the media data left
    std::int64_t frames;    // what the track then holds
  };
  const Case cases[] = {
      {"ima4 1 22050 22050", 1, 100 * 34 + 10, 6400},
      {"ima4 2 22050 22050", 2, 100 * 68 + 67, 6400},
      {"ima4 2 22050 22050", 2, 100 * 68, 6400},
      {"ima4 1 22050 22050", 1, 1u << 20, 22050},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args) + " cut after " + std::to_string(c.keep));
    const std::string whole = LqtWrite("cut_source" + std::to_string(index) + ".mov", c.args);
    std::size_t dataStart = 0;
    const std::string cut = CutAfterMovieBox(whole, "cut" + std::to_string(index++) + ".mov", c.keep, dataStart);
    ASSERT_FALSE(cut.empty());
    std::unique_ptr<media::Movie> movie;
    ASSERT_EQ(media::OpenMovie(cut, 0, movie), media::err::kNone);
    EXPECT_EQ(movie->tracks.front()->media.samples.SampleCount(), static_cast<std::uint32_t>(c.frames));
    // The edit still says a second: past the packets there, silence.
    const Extracted ours = Extract(cut);
    ASSERT_EQ(ours.channels.size(), c.channels);
    EXPECT_EQ(ours.end, 22050);
    const Channels peer = Decode(whole, static_cast<int>(c.channels));
    ASSERT_FALSE(peer.empty());
    const auto frames = static_cast<std::size_t>(c.frames);
    for (std::uint32_t k = 0; k < c.channels; ++k) {
      ASSERT_EQ(ours.channels[k].size(), 22050u);
      EXPECT_EQ(Differences(ours.channels[k], peer[k], std::min(peer[k].size(), frames), 0), 0u) << "channel " << k;
      EXPECT_EQ(std::count(ours.channels[k].begin() + static_cast<std::ptrdiff_t>(frames), ours.channels[k].end(), 0.0f),
                static_cast<std::ptrdiff_t>(22050 - frames))
          << "channel " << k;
    }
  }
}

// A copy of `path` with its sound track's edit (the only edit of the last
// 'trak') cut to `duration` in the movie's time scale, the track and movie
// durations with it.
std::string CutSoundEdit(const std::string& path, const std::string& name, std::uint32_t duration) {
  auto bytes = testfiles::ReadBytes(path);
  const auto traks = testfiles::FindBoxes(bytes, {FourCC("moov"), FourCC("trak")});
  EXPECT_FALSE(traks.empty());
  const testfiles::Box& sound = traks.back();
  for (const auto& elst : testfiles::FindBoxes(bytes, {FourCC("moov"), FourCC("trak"), FourCC("edts"),
                                                       FourCC("elst")})) {
    if (elst.at > sound.at && elst.at < sound.End()) testfiles::PutU32(bytes, elst.Payload() + 8, duration);
  }
  for (const auto& tkhd : testfiles::FindBoxes(bytes, {FourCC("moov"), FourCC("trak"), FourCC("tkhd")})) {
    if (tkhd.at > sound.at && tkhd.at < sound.End()) testfiles::PutU32(bytes, tkhd.Payload() + 20, duration);
  }
  const std::string out = ScratchDir() + "/" + name;
  testfiles::WriteBytes(out, bytes);
  return out;
}

// An edit that ends inside a compressed sample the media goes on after (a
// trim that kept the media) plays that sample to its end, as ffmpeg
// delivers it: the same frames, the same samples. One that ends on a
// sample's start, or inside the media's last sample (where the edit cuts
// the encoder's padding), ends where it says. The AAC files are ffmpeg's,
// 1 s at 48 kHz behind a 1024-frame priming edit, in a movie of 1/1000 s.
TEST(SoundForms, AnEditEndingInsideASamplePlaysItOut) {
  const std::string aac = ScratchDir() + "/aac_edits.mov";
  ASSERT_TRUE(RunShell("ffmpeg -v error -nostdin -y -f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 "
                       "-ac 2 -c:a aac -b:a 128k '" + aac + "'"));
  struct Case {
    const char* what;
    std::uint32_t milliseconds;
    std::int64_t frames;  // what the track plays
    bool likeFfmpeg;      // and ffmpeg delivers as many
  };
  const Case cases[] = {
      // 510 ms end at media time 1024 + 24480 = 25504, inside the sample
      // of 24576...25600.
      {"inside a sample", 510, 25600 - 1024, true},
      {"inside the first sample after the priming", 10, 2048 - 1024, true},
      // 32 ms end at 1024 + 1536 = 2560, inside 2048...3072: played out to 2048 frames.
      {"inside the second", 32, 3072 - 1024, true},
      // 512 ms end exactly where a sample starts (1024 + 24576 = 25600).
      {"on a sample's start", 512, 24576, true},
      // 990 ms end at 1024 + 47520 = 48544, inside the last sample
      // (48128...49024), where the encoder's padding is.
      {"inside the last sample", 990, 47520, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = CutSoundEdit(aac, "edit" + std::to_string(c.milliseconds) + ".mov", c.milliseconds);
    const Extracted ours = Extract(path);
    ASSERT_EQ(ours.channels.size(), 2u);
    EXPECT_EQ(ours.end, c.frames);
    EXPECT_EQ(static_cast<std::int64_t>(ours.channels[0].size()), c.frames);
    const Channels peer = Decode(path, 2);
    ASSERT_FALSE(peer.empty() || peer[0].empty());
    if (c.likeFfmpeg) {
      EXPECT_EQ(static_cast<std::int64_t>(peer[0].size()), c.frames);
    } else {
      EXPECT_GT(static_cast<std::int64_t>(peer[0].size()), c.frames) << "ffmpeg keeps the padding";
    }
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(Differences(ours.channels[static_cast<std::size_t>(k)], peer[static_cast<std::size_t>(k)],
                            static_cast<std::size_t>(c.frames), 1e-6),
                0u)
          << "channel " << k;
    }
  }
}

// With a picture the host is told the sound's length up to the next video
// frame; a sound edit ending inside a sample gives the host that sample's
// frames up to its end, ffmpeg's samples, before any silence.
TEST(SoundForms, AHostGetsTheSamplePlayedOutUpToItsVideoFrame) {
  const std::string made = ScratchDir() + "/picture_aac.mov";
  ASSERT_TRUE(RunShell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=64x48:rate=25:duration=1 -f lavfi -i "
                       "sine=frequency=440:sample_rate=48000:duration=1 -c:v mpeg4 -c:a aac -ac 1 '" + made + "'"));
  // 510 ms of sound in a movie of 1 s: the host is told 520 ms (24960
  // frames); the edit ends inside the sample that ends at 24576.
  const std::string path = CutSoundEdit(made, "picture_cut.mov", 510);
  const HostRead host = ReadAsHost(path);
  ASSERT_EQ(host.describeCode, 0);
  EXPECT_EQ(host.sampleCount, 24960);
  ASSERT_EQ(host.channels.size(), 1u);
  const Channels peer = Decode(path, 1);
  ASSERT_FALSE(peer.empty());
  ASSERT_EQ(peer[0].size(), 24576u);
  EXPECT_EQ(Differences(host.channels[0], peer[0], peer[0].size(), 1e-6), 0u);
  // The played-out frames are sound, not silence.
  double loudest = 0;
  for (std::size_t i = 24480; i < 24576; ++i) loudest = std::max(loudest, std::fabs(double{host.channels[0][i]}));
  EXPECT_GT(loudest, 0.05);
  for (std::size_t i = 24576; i < host.channels[0].size(); ++i) ASSERT_EQ(host.channels[0][i], 0.0f) << i;
}

}  // namespace
}  // namespace reelwick::audiotest
