// The importer's audio reads on real files through the real engine, with the
// importer object filled as the description fills it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/ReferenceHost.h"
#include "media/audio/MovieAudioExtraction.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "platform/quillon/Dir.h"
#include "plugin/audio/AudioBufferList.h"
#include "plugin/audio/AudioImport.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/movie/FileInfo.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/Movies.h"
#include "tests/audio/AudioPeer.h"
#include "tests/support/KnownFaults.h"

namespace reelwick::audiotest {
namespace {

constexpr float kUntouched = -9.0f;

// A 5.1 layout as the description hands it over: tag, bitmap, count, then
// label, flags and three coordinates per description, native order.
std::vector<std::uint8_t> Layout(std::uint32_t tag, std::uint32_t bitmap, const std::vector<std::uint32_t>& labels) {
  std::vector<std::uint32_t> words = {tag, bitmap, static_cast<std::uint32_t>(labels.size())};
  for (std::uint32_t label : labels) words.insert(words.end(), {label, 0, 0, 0, 0});
  std::vector<std::uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// The engine started as the start-up selector starts it, with the
// preference folder in a temporary directory, for the whole program.
class QuickTimeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string prefs = ::testing::TempDir() + "reelwick-audio/prefs";
    quillon::filesupport::Dir::SetPrefDir(std::u16string(prefs.begin(), prefs.end()));
    ASSERT_TRUE(StartQuickTime());
  }
  void TearDown() override { StopQuickTime(); }
};
::testing::Environment* const kQuickTimeEnvironment = ::testing::AddGlobalTestEnvironment(new QuickTimeEnvironment);

// An importer object described by the file information selector itself,
// as a host describes a file before pulling its sound: the sound's rate,
// length, format, layout and 5.1 map are the ones the description sets,
// so a wrong description shows up in the reads.
class Importer {
 public:
  explicit Importer(const std::string& path) : path_(path.begin(), path.end()) {
    object.SetContext(refhost::ReferenceHost::Instance().Context());
    host::PathRecord pathRecord{};
    pathRecord.path = path_.c_str();
    host::FileInfoRecord info{};
    info.object = &object;
    describeCode = SelGetInfo(&object, refhost::ReferenceHost::Instance().Context(), &pathRecord, &info);
    EXPECT_EQ(describeCode, 0) << path;
    EXPECT_NE(object.movie, nullptr) << path;
    EXPECT_TRUE(object.hasAudio) << path;
  }
  ~Importer() {
    ReleaseAudio(object);
    if (object.movie) qt::DisposeMovie(object.movie);
    object.movie = nullptr;
    // The description's layout is the object's to free; an injected one
    // is the harness's.
    if (object.audioChannelLayout == layout_.data()) object.audioChannelLayout = nullptr;
  }
  Importer(const Importer&) = delete;
  Importer& operator=(const Importer&) = delete;

  void Set51(std::vector<std::uint8_t> layout) {
    if (object.audioChannelLayout != nullptr) qt::DisposePtr(static_cast<qt::Ptr>(object.audioChannelLayout));
    layout_ = std::move(layout);
    object.audioChannelLayout = layout_.data();
    object.audioChannelLayoutSize = static_cast<std::uint32_t>(layout_.size());
    object.audioIs51 = true;
    BuildChannelMap(object);
  }

  // A request into `buffers` host buffers of `size` floats each, all
  // preset to kUntouched.
  std::int32_t Get(std::int64_t position, std::uint32_t size, std::size_t buffers = 0) {
    Prepare(position, size, buffers);
    return SelGetAudio(&object, &record);
  }
  std::int32_t Next(std::uint32_t size, std::size_t buffers = 0) {
    Prepare(12345, size, buffers);
    return SelGetNextAudio(&object, &record);
  }
  std::int64_t ExtractionTime() const {
    return object.audioExtraction ? object.audioExtraction->CurrentTime() : -1;
  }

  Reelwick object;
  std::int32_t describeCode = -1;
  host::AudioRequestRecord record{};
  std::vector<std::vector<float>> out;

 private:
  void Prepare(std::int64_t position, std::uint32_t size, std::size_t buffers) {
    if (buffers == 0) buffers = object.audioFormat.mChannelsPerFrame;
    out.assign(buffers, std::vector<float>(size + 1, kUntouched));
    pointers_.resize(buffers);
    for (std::size_t c = 0; c < buffers; ++c) pointers_[c] = out[c].data();
    record.position = position;
    record.size = size;
    record.buffers = pointers_.data();
    record.object = &object;
  }
  std::u16string path_;
  std::vector<std::uint8_t> layout_;
  std::vector<float*> pointers_;
};

// Rising zero crossings a second: the tone's frequency.
double Frequency(const std::vector<float>& samples, std::size_t from, std::size_t to, double rate) {
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
  return crossings * rate / static_cast<double>(to - from);
}

bool AllEqual(const std::vector<float>& v, std::size_t from, std::size_t to, float value) {
  for (std::size_t i = from; i < to; ++i)
    if (v[i] != value) return false;
  return true;
}

// Sequential reads in pieces of every size, each continuing where the last
// stopped, give ffmpeg's decode of the stream, and the sound is as long as
// the description says and no shorter than ffmpeg's.
TEST(AudioImport, ReadsInPiecesEqualFfmpeg) {
  struct Case {
    const char* file;
    double tolerance;
    // The sound length the description must give. -1: exactly ffmpeg's
    // decode. Otherwise the track's edit length: AAC encoders pad the last
    // packet, and ffmpeg's decode keeps that padding after the point where
    // the edit ends the sound, so its decode is longer.
    std::int64_t frames;
    // Frames the description's rounding adds past ffmpeg's end. An NTSC DV
    // stream is described at 2997/100: its 1500 units are 24024.02 sound
    // frames at 48 kHz, rounded up to 24025, one past the 24024 there are.
    // (With a stated length: the frames it runs past the track's edit.)
    std::int64_t rounding = 0;
    // Six channels the file gives no layout for: offered in their stored
    // order, not as 5.1.
    bool unlabelled = false;
  };
  // GStreamer's 5.1 AAC has no 'chan' box: its 'esds' configuration says
  // 5.1, so the track is offered with six channels in the host's order. Its
  // length is counted from a movie duration of 938/1800 s, 25013.3 frames
  // rounded up, one past where its edit ends the sound.
  for (const Case& c : {Case{"pcm_5_1.mov", 0, -1}, Case{"aac_stereo.m4a", 1e-6, 44100}, Case{"dv_pal.dv", 0, -1},
                        Case{"dv_ntsc.dv", 0, -1, 1}, Case{"mobile.3gp", 1e-6, 16000},
                        Case{"gstreamer/aac_5_1_mp4mux.m4a", 1e-6, 25014, 1},
                        Case{"gstreamer/pcm_s24le_qtmux.mov", 0, 4987},
                        // libquicktime: one table sample a frame; six
                        // channels without a layout (the stored order);
                        // version 1 floats; 96 kHz in a version 0
                        // description; IMA ADPCM; sound beside a picture
                        // and a timecode track. Lengths are ffmpeg's.
                        Case{"libquicktime/twos_mono_44k_lqt.mov", 0, -1}, Case{"libquicktime/sowt_6ch_lqt.mov", 0, -1, 0, true},
                        Case{"libquicktime/fl64_lqt.mov", 0, -1}, Case{"libquicktime/sowt_96k_lqt.mov", 0, -1},
                        Case{"libquicktime/ima4_lqt.mov", 1e-6, -1}, Case{"libquicktime/udta_lqt.mov", 0, -1},
                        Case{"tagged/ap_ilst.m4a", 1e-6, 22050}}) {
    reelwick::testfiles::CompareAllowingKnownFault(c.file, "audio import: reads in pieces as ffmpeg's decode", [&] {
    SCOPED_TRACE(c.file);
    Importer importer(Fixture(c.file));
    const std::uint32_t channels = importer.object.audioFormat.mChannelsPerFrame;
    EXPECT_EQ(importer.object.audioIs51, channels == 6 && !c.unlabelled);
    const auto peer = FfmpegDecode(Fixture(c.file), 0, static_cast<int>(channels));
    ASSERT_FALSE(peer.empty());
    const std::int64_t total = importer.object.audioSampleCount;
    const auto peerFrames = static_cast<std::int64_t>(peer[0].size());
    ASSERT_GT(total, 0);
    EXPECT_EQ(total, c.frames < 0 ? peerFrames + c.rounding : c.frames);
    if (c.frames >= 0) {
      EXPECT_GE(peerFrames, total);
    }
    const auto frames = std::min<std::int64_t>(total - c.rounding, peerFrames);
    // The 5.1 fixture's L R C LFE Ls Rs reach the host as L R Ls Rs C LFE.
    std::vector<std::size_t> fileChannel(channels);
    for (std::size_t ch = 0; ch < channels; ++ch) fileChannel[ch] = ch;
    if (importer.object.audioIs51) fileChannel = {0, 1, 4, 5, 2, 3};
    std::vector<std::vector<float>> ours(channels);
    std::mt19937 random(7);
    std::int64_t position = 0;
    bool first = true;
    while (position < total) {
      const auto size = static_cast<std::uint32_t>(std::uniform_int_distribution<int>(1, 12000)(random));
      ASSERT_EQ(importer.Get(first ? 0 : -1, size), 0) << c.file;
      first = false;
      for (std::uint32_t ch = 0; ch < channels; ++ch) {
        ours[ch].insert(ours[ch].end(), importer.out[ch].begin(), importer.out[ch].begin() + size);
        EXPECT_EQ(importer.out[ch][size], kUntouched) << "wrote past size";
      }
      position += size;
      // The next read continues where the sound stopped: past the decoded
      // end, the silence up to the described length does not move it.
      EXPECT_EQ(importer.object.nextAudioPosition, std::min<std::int64_t>(position, frames));
    }
    for (std::uint32_t ch = 0; ch < channels; ++ch) {
      std::size_t bad = 0;
      for (std::int64_t i = 0; i < frames; ++i) {
        const double d = std::fabs(static_cast<double>(ours[ch][static_cast<std::size_t>(i)]) -
                                   peer[fileChannel[ch]][static_cast<std::size_t>(i)]);
        if (c.tolerance == 0 ? d != 0 : d > c.tolerance) ++bad;
      }
      EXPECT_EQ(bad, 0u) << c.file << " channel " << ch;
      // Past the sound's end, silence.
      EXPECT_TRUE(AllEqual(ours[ch], static_cast<std::size_t>(frames), ours[ch].size(), 0.0f)) << c.file;
    }
    });
  }
}

// Each 5.1 layout comes out in the host's order L R Ls Rs C LFE. The files
// hold the fixture's tones in the layout's order; the fixture's channels
// L R C LFE Ls Rs carry 300, 400, 200, 50, 500 and 600 Hz (as ffmpeg decodes
// them).
TEST(AudioImport, FiveOneLayoutsComeOutInTheHostsOrder) {
  struct Case {
    const char* name;
    const char* pan;  // output channel from the fixture's L R C LFE Ls Rs
    std::vector<std::uint8_t> layout;
  };
  const std::vector<Case> cases = {
      {"mpeg_a", "c0=c0|c1=c1|c2=c2|c3=c3|c4=c4|c5=c5", Layout(0x790006, 0, {})},
      {"bitmap", "c0=c0|c1=c1|c2=c2|c3=c3|c4=c4|c5=c5", Layout(0x10000, 0x3F, {})},
      {"mpeg_b", "c0=c0|c1=c1|c2=c4|c3=c5|c4=c2|c5=c3", Layout(0x7A0006, 0, {})},
      {"mpeg_c", "c0=c0|c1=c2|c2=c1|c3=c4|c4=c5|c5=c3", Layout(0x7B0006, 0, {})},
      {"mpeg_d", "c0=c2|c1=c0|c2=c1|c3=c4|c4=c5|c5=c3", Layout(0x7C0006, 0, {})},
      // Descriptions in an order no tag names: Rs LFE L C Ls R.
      {"labels", "c0=c5|c1=c3|c2=c0|c3=c2|c4=c4|c5=c1", Layout(0, 0, {6, 4, 1, 3, 5, 2})},
  };
  const double expected[6] = {300, 400, 500, 600, 200, 50};
  for (const Case& c : cases) {
    const std::string path = ScratchDir() + "/layout_" + c.name + ".mov";
    ASSERT_TRUE(RunShell("ffmpeg -v error -nostdin -y -i '" + Fixture("pcm_5_1.mov") + "' -af \"pan=6c|" + c.pan +
                         "\" -c:a pcm_s24le '" + path + "'"));
    Importer importer(path);
    importer.Set51(c.layout);
    ASSERT_EQ(importer.Get(0, 24000), 0) << c.name;
    for (int output = 0; output < 6; ++output)
      EXPECT_NEAR(Frequency(importer.out[static_cast<std::size_t>(output)], 0, 24000, 48000), expected[output], 4.1)
          << c.name << " output " << output;
  }
}

std::uint32_t ReadU32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

void WriteU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Rewrites the channel layout box of a movie with one sound track, whose
// movie box follows its media data (so growing it moves no sample): tag,
// bitmap and one description per label, big-endian as the file holds them.
// False when the file is not laid out so.
bool RewriteLayoutBox(const std::string& path, std::uint32_t tag, std::uint32_t bitmap,
                      const std::vector<std::uint32_t>& labels) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The boxes down to the sound description, each found among its parent's
  // children; the description table holds a version, flags and a count
  // before its first entry.
  std::vector<std::size_t> enclosing;
  std::size_t at = 0, end = file.size();
  bool mediaDataSeen = false;
  for (const char* type : {"moov", "trak", "mdia", "minf", "stbl", "stsd"}) {
    std::size_t found = end;
    for (std::size_t box = at; box + 8 <= end;) {
      const std::uint32_t size = ReadU32(file, box);
      if (size < 8 || size > end - box) return false;
      if (ReadU32(file, box + 4) == media::FourCC("mdat")) mediaDataSeen = true;
      if (std::memcmp(file.data() + box + 4, type, 4) == 0) {
        found = box;
        break;
      }
      box += size;
    }
    if (found == end || !mediaDataSeen) return false;
    enclosing.push_back(found);
    end = found + ReadU32(file, found);
    at = found + (std::string(type) == "stsd" ? 16 : 8);
  }
  const std::size_t entry = at;
  enclosing.push_back(entry);
  const std::size_t entryEnd = entry + ReadU32(file, entry);
  std::size_t chan = entryEnd, chanSize = 0;
  for (std::size_t i = entry + 8; i + 8 <= entryEnd; ++i) {
    if (ReadU32(file, i + 4) == media::FourCC("chan") && ReadU32(file, i) >= 20) {
      chan = i;
      chanSize = ReadU32(file, i);
      break;
    }
  }
  std::vector<std::uint8_t> box(24 + 20 * labels.size(), 0);
  WriteU32(box, 0, static_cast<std::uint32_t>(box.size()));
  WriteU32(box, 4, media::FourCC("chan"));
  WriteU32(box, 12, tag);
  WriteU32(box, 16, bitmap);
  WriteU32(box, 20, static_cast<std::uint32_t>(labels.size()));
  for (std::size_t i = 0; i < labels.size(); ++i) WriteU32(box, 24 + 20 * i, labels[i]);
  const auto grow = static_cast<std::uint32_t>(box.size() - chanSize);
  for (std::size_t parent : enclosing) WriteU32(file, parent, ReadU32(file, parent) + grow);
  file.erase(file.begin() + static_cast<std::ptrdiff_t>(chan), file.begin() + static_cast<std::ptrdiff_t>(chan + chanSize));
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(chan), box.begin(), box.end());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
  return true;
}

// The same layouts read from the file's own layout box by the description:
// it recognises each as 5.1 and its map brings the channels to the host's
// order.
TEST(AudioImport, FiveOneLayoutsFromTheFilesOwnBoxComeOutInTheHostsOrder) {
  struct Case {
    const char* name;
    const char* pan;  // output channel from the fixture's L R C LFE Ls Rs
    std::uint32_t tag, bitmap;
    std::vector<std::uint32_t> labels;
  };
  const std::vector<Case> cases = {
      {"mpeg_a", "c0=c0|c1=c1|c2=c2|c3=c3|c4=c4|c5=c5", 0x790006, 0, {}},
      {"bitmap", "c0=c0|c1=c1|c2=c2|c3=c3|c4=c4|c5=c5", 0x10000, 0x3F, {}},
      {"mpeg_b", "c0=c0|c1=c1|c2=c4|c3=c5|c4=c2|c5=c3", 0x7A0006, 0, {}},
      {"mpeg_c", "c0=c0|c1=c2|c2=c1|c3=c4|c4=c5|c5=c3", 0x7B0006, 0, {}},
      {"mpeg_d", "c0=c2|c1=c0|c2=c1|c3=c4|c4=c5|c5=c3", 0x7C0006, 0, {}},
      // Descriptions in an order no tag names: Rs LFE L C Ls R.
      {"labels", "c0=c5|c1=c3|c2=c0|c3=c2|c4=c4|c5=c1", 0, 0, {6, 4, 1, 3, 5, 2}},
  };
  const double expected[6] = {300, 400, 500, 600, 200, 50};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = ScratchDir() + "/own_layout_" + c.name + ".mov";
    ASSERT_TRUE(RunShell("ffmpeg -v error -nostdin -y -i '" + Fixture("pcm_5_1.mov") + "' -af \"pan=5.1|" + c.pan +
                         "\" -c:a pcm_s24le '" + path + "'"));
    ASSERT_TRUE(RewriteLayoutBox(path, c.tag, c.bitmap, c.labels));
    Importer importer(path);
    ASSERT_EQ(importer.describeCode, 0);
    EXPECT_TRUE(importer.object.audioIs51);
    ASSERT_EQ(importer.object.audioFormat.mChannelsPerFrame, 6u);
    ASSERT_EQ(importer.object.audioChannelLayoutSize, 12u + 20u * c.labels.size());
    std::uint32_t words[3];
    std::memcpy(words, importer.object.audioChannelLayout, sizeof words);
    EXPECT_EQ(words[0], c.tag);
    EXPECT_EQ(words[1], c.bitmap);
    ASSERT_EQ(importer.Get(0, 24000), 0);
    for (int output = 0; output < 6; ++output)
      EXPECT_NEAR(Frequency(importer.out[static_cast<std::size_t>(output)], 0, 24000, 48000), expected[output], 4.1)
          << "output " << output;
  }
}

// The cases at the edges of a layout: a description list without LFE leaves
// the LFE output silent; a map entry naming a channel the file lacks
// delivers silence rather than reading outside the buffer; layouts of other
// tags leave the map as it was.
TEST(AudioImport, FiveOneMapsWithMissingChannels) {
  {
    Importer importer(Fixture("pcm_5_1.mov"));
    importer.Set51(Layout(0, 0, {1, 2, 3, 7, 5, 6}));
    ASSERT_EQ(importer.Get(0, 4000), 0);
    EXPECT_TRUE(AllEqual(importer.out[5], 0, 4000, 0.0f));
    EXPECT_NEAR(Frequency(importer.out[4], 0, 4000, 48000), 200, 13);
  }
  {
    // Eight descriptions over six channels: LFE named as channel 7.
    Importer importer(Fixture("pcm_5_1.mov"));
    importer.Set51(Layout(0, 0, {1, 2, 3, 0, 5, 6, 0, 4}));
    ASSERT_EQ(importer.object.audioChannelMap.size(), 8u);
    EXPECT_EQ(importer.object.audioChannelMap[5], 7);
    ASSERT_EQ(importer.Get(0, 4000), 0);
    EXPECT_TRUE(AllEqual(importer.out[5], 0, 4000, 0.0f));
    EXPECT_EQ(importer.out[5][4000], kUntouched);
  }
  {
    Importer importer(Fixture("pcm_5_1.mov"));
    importer.object.audioChannelMap = {5, 4, 3, 2, 1, 0};
    importer.Set51(Layout(0x650002, 0, {}));  // stereo: not a 5.1 tag
    EXPECT_EQ(importer.object.audioChannelMap, (std::vector<std::int32_t>{5, 4, 3, 2, 1, 0}));
  }
}

// Two stereo tracks offered one channel per sequence: each sequence's buffer
// 0 is ffmpeg's decode of that channel, and no other buffer is written.
TEST(AudioImport, SplitSequencesDeliverOneChannelEach) {
  const std::string path = TwoEnabledTracks();
  for (int sequence = 0; sequence < 4; ++sequence) {
    Importer importer(path);
    ASSERT_EQ(importer.object.audioFormat.mChannelsPerFrame, 4u);
    importer.object.audioSplitStreams = true;
    importer.object.audioSingleChannel = true;
    importer.object.audioSingleChannelIndex = sequence;
    const auto peer = FfmpegDecode(path, sequence / 2, 2);
    ASSERT_EQ(importer.object.audioSampleCount, 48000);
    ASSERT_EQ(importer.Get(0, 48000, 2), 0);
    EXPECT_EQ(std::vector<float>(importer.out[0].begin(), importer.out[0].begin() + 48000),
              peer[static_cast<std::size_t>(sequence % 2)])
        << "sequence " << sequence;
    EXPECT_TRUE(AllEqual(importer.out[1], 0, 48001, kUntouched)) << "sequence " << sequence;
  }
  // An index beyond the extracted channels gives silence.
  Importer importer(path);
  importer.object.audioSingleChannel = true;
  importer.object.audioSingleChannelIndex = 9;
  ASSERT_EQ(importer.Get(100, 500, 1), 0);
  EXPECT_TRUE(AllEqual(importer.out[0], 0, 500, 0.0f));
}

TEST(AudioImport, RequestsAtTheEdges) {
  Importer importer(Fixture("pcm_5_1.mov"));
  const std::int64_t end = importer.object.audioSampleCount;
  ASSERT_EQ(end, 24000);

  // Size 0: nothing written, the position taken.
  EXPECT_EQ(importer.Get(500, 0), 0);
  EXPECT_EQ(importer.object.nextAudioPosition, 500);
  EXPECT_EQ(importer.out[0][0], kUntouched);

  // Exactly at the end: silence of the size asked for.
  EXPECT_EQ(importer.Get(end, 300), 0);
  for (const auto& channel : importer.out) {
    EXPECT_TRUE(AllEqual(channel, 0, 300, 0.0f));
    EXPECT_EQ(channel[300], kUntouched);
  }
  EXPECT_EQ(importer.object.nextAudioPosition, end);

  // One past the end: 1, nothing written, the position kept.
  EXPECT_EQ(importer.Get(end + 1, 300), 1);
  for (const auto& channel : importer.out) EXPECT_TRUE(AllEqual(channel, 0, 301, kUntouched));
  EXPECT_EQ(importer.object.nextAudioPosition, end);

  // Across the end: samples, then silence up to the size.
  const auto peer = FfmpegDecode(Fixture("pcm_5_1.mov"), 0, 6);
  EXPECT_EQ(importer.Get(end - 100, 300), 0);
  // The description maps the file's L R C LFE Ls Rs to the host's
  // L R Ls Rs C LFE: host channel 2 is the file's channel 4.
  ASSERT_TRUE(importer.object.audioIs51);
  EXPECT_EQ(std::vector<float>(importer.out[2].begin(), importer.out[2].begin() + 100),
            std::vector<float>(peer[4].end() - 100, peer[4].end()));
  EXPECT_TRUE(AllEqual(importer.out[2], 100, 300, 0.0f));
  EXPECT_EQ(importer.object.nextAudioPosition, end);

  // Position -1 continues from the previous read.
  EXPECT_EQ(importer.Get(1000, 200), 0);
  EXPECT_EQ(importer.Get(-1, 200), 0);
  EXPECT_EQ(importer.out[1][0], peer[1][1200]);
  EXPECT_EQ(importer.object.nextAudioPosition, 1400);
}

TEST(AudioImport, ResetThenNextReadsFromTheStartInConsecutivePieces) {
  Importer importer(Fixture("aac_stereo.m4a"));
  const auto peer = FfmpegDecode(Fixture("aac_stereo.m4a"), 0, 2);
  ASSERT_EQ(importer.Get(30000, 100), 0);  // somewhere else first
  importer.object.sequentialAudioPosition = 777;
  host::AudioRequestRecord reset{};
  reset.object = &importer.object;
  EXPECT_EQ(SelResetAudio(&importer.object, &reset), 0);
  EXPECT_EQ(importer.object.sequentialAudioPosition, 0);
  std::int64_t expectedStart = 0;
  for (std::uint32_t size : {1000u, 5000u, 9000u, 1u, 20000u}) {
    ASSERT_EQ(importer.Next(size), 0);
    EXPECT_EQ(std::int64_t{importer.record.position}, expectedStart);  // a packed field, read by value
    for (std::uint32_t i = 0; i < size; ++i)
      ASSERT_NEAR(importer.out[0][i], peer[0][static_cast<std::size_t>(expectedStart + i)], 1e-6)
          << "frame " << expectedStart + i;
    expectedStart += size;
    EXPECT_EQ(importer.object.sequentialAudioPosition, expectedStart);
  }
}

// The read-ahead buffer: two 1000-frame reads take one fill of 8192 frames;
// 20000 frames take three; the extraction is only moved for a jump.
TEST(AudioImport, ReadAheadServesRequestsFromMemory) {
  Importer importer(Fixture("aac_stereo.m4a"));
  const auto peer = FfmpegDecode(Fixture("aac_stereo.m4a"), 0, 2);
  ASSERT_EQ(importer.Get(0, 1000), 0);
  EXPECT_EQ(importer.ExtractionTime(), 8192);
  EXPECT_EQ(importer.object.audioBufferStart, 0);
  EXPECT_EQ(importer.object.audioBufferFrames, 8192);
  const AudioBufferList* list = importer.object.audioBufferList;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->mNumberBuffers, 2u);
  ASSERT_EQ(importer.Get(1000, 1000), 0);
  EXPECT_EQ(importer.ExtractionTime(), 8192) << "the second read needed no fill";
  EXPECT_EQ(importer.object.audioBufferList, list) << "allocated once";
  EXPECT_NEAR(importer.out[1][0], peer[1][1000], 1e-6);

  Importer fresh(Fixture("aac_stereo.m4a"));
  ASSERT_EQ(fresh.Get(0, 20000), 0);
  EXPECT_EQ(fresh.ExtractionTime(), 3 * 8192);
  EXPECT_EQ(fresh.object.audioBufferStart, 2 * 8192);
  EXPECT_NEAR(fresh.out[0][19999], peer[0][19999], 1e-6);
}

// The buffer list's layout: a header rounded to 16 bytes, then one block per
// channel of channels x 8192 floats, each descriptor pointing at its own.
TEST(AudioImport, BufferListLayout) {
  Importer importer(Fixture("pcm_5_1.mov"));
  ASSERT_TRUE(AllocateAudioBufferList(importer.object));
  const AudioBufferList* list = importer.object.audioBufferList;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->mNumberBuffers, 6u);
  const auto* base = reinterpret_cast<const std::uint8_t*>(list);
  const std::size_t header = AudioBufferListHeaderSize(6);
  EXPECT_EQ(header % 16, 0u);
  EXPECT_GE(header, 4 + 6 * sizeof(AudioBuffer));
  for (std::uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(list->mBuffers[i].mNumberChannels, 1u);
    EXPECT_EQ(list->mBuffers[i].mDataByteSize, 6u * 32768u);
    EXPECT_EQ(static_cast<const std::uint8_t*>(list->mBuffers[i].mData), base + header + i * 6u * 32768u);
  }
  EXPECT_TRUE(AllocateAudioBufferList(importer.object));
  EXPECT_EQ(importer.object.audioBufferList, list);

  Importer none(Fixture("pcm_5_1.mov"));
  none.object.audioFormat.mChannelsPerFrame = 0;
  EXPECT_FALSE(AllocateAudioBufferList(none.object));
}

TEST(AudioImport, WithoutAMovie) {
  Importer importer(Fixture("pcm_5_1.mov"));
  importer.object.movie = nullptr;
  // Inside the audio: 2, nothing written.
  EXPECT_EQ(importer.Get(0, 100), 2);
  EXPECT_TRUE(AllEqual(importer.out[0], 0, 101, kUntouched));
  // Reaching past the end: 2, and the silence the range check asked for,
  // from the first frame not copied (all of them) to the size.
  EXPECT_EQ(importer.Get(23950, 100), 2);
  EXPECT_TRUE(AllEqual(importer.out[0], 0, 100, 0.0f));
  EXPECT_EQ(importer.out[0][100], kUntouched);
  EXPECT_EQ(SelGetAudio(nullptr, &importer.record), 2);
}

// A request without a buffer array is refused with paramErr and moves
// nothing (an empty one is fine); a missing buffer for one channel leaves
// only that channel out, samples and silence alike.
TEST(AudioImport, MissingHostBuffers) {
  Importer importer(Fixture("pcm_5_1.mov"));
  const auto peer = FfmpegDecode(Fixture("pcm_5_1.mov"), 0, 6);
  ASSERT_EQ(importer.Get(1000, 10), 0);
  ASSERT_EQ(importer.object.nextAudioPosition, 1010);
  host::AudioRequestRecord record{};
  record.object = &importer.object;
  record.position = 2000;
  record.size = 100;
  record.buffers = nullptr;
  EXPECT_EQ(SelGetAudio(&importer.object, &record), -50);
  EXPECT_EQ(importer.object.nextAudioPosition, 1010);
  record.size = 0;
  EXPECT_EQ(SelGetAudio(&importer.object, &record), 0);

  // Across the end: 100 frames of sound, then silence, in every channel
  // but the one without a buffer.
  const std::int64_t end = importer.object.audioSampleCount;
  importer.out.assign(6, std::vector<float>(301, kUntouched));
  float* pointers[6];
  for (std::size_t c = 0; c < 6; ++c) pointers[c] = importer.out[c].data();
  pointers[3] = nullptr;
  record.position = end - 100;
  record.size = 300;
  record.buffers = pointers;
  EXPECT_EQ(SelGetAudio(&importer.object, &record), 0);
  EXPECT_TRUE(AllEqual(importer.out[3], 0, 301, kUntouched));
  // Host channel 0 is the file's left.
  EXPECT_EQ(std::vector<float>(importer.out[0].begin(), importer.out[0].begin() + 100),
            std::vector<float>(peer[0].end() - 100, peer[0].end()));
  for (std::size_t c : {0u, 1u, 2u, 4u, 5u}) {
    EXPECT_TRUE(AllEqual(importer.out[c], 100, 300, 0.0f)) << "channel " << c;
    EXPECT_EQ(importer.out[c][300], kUntouched) << "channel " << c;
  }
}

// A close ends the extraction and frees the buffer; the next read makes
// them again and continues exactly.
TEST(AudioImport, ReleaseThenReadAgain) {
  Importer importer(Fixture("pcm_5_1.mov"));
  const auto peer = FfmpegDecode(Fixture("pcm_5_1.mov"), 0, 6);
  ASSERT_EQ(importer.Get(0, 100), 0);
  ReleaseAudio(importer.object);
  EXPECT_EQ(importer.object.audioExtraction, nullptr);
  EXPECT_EQ(importer.object.audioBufferList, nullptr);
  ASSERT_EQ(importer.Get(-1, 100), 0);
  EXPECT_EQ(importer.out[3][0], peer[5][100]);  // host Rs: the file's channel 5
}

// A read the file can no longer serve: the toolbox's error comes back as it
// is, the rest of the request is silence and the read-ahead buffer keeps
// what it held.
TEST(AudioImport, AFailingFillPadsWithSilenceAndKeepsTheBuffer) {
  const std::string path = ScratchDir() + "/cut_later.mov";
  std::filesystem::copy_file(Fixture("pcm_5_1.mov"), path, std::filesystem::copy_options::overwrite_existing);
  Importer importer(path);
  const auto peer = FfmpegDecode(Fixture("pcm_5_1.mov"), 0, 6);
  ASSERT_EQ(importer.Get(0, 100), 0);
  // Cut the file under the open movie: the sample bytes are gone.
  std::filesystem::resize_file(path, 4096);
  const std::int32_t result = importer.Get(8000, 9000);
  EXPECT_LT(result, 0);
  EXPECT_EQ(importer.object.audioBufferStart, 0);
  EXPECT_EQ(importer.object.audioBufferFrames, 8192);
  // What the buffer held is still served; past it the request is silence.
  for (const auto& channel : importer.out) EXPECT_TRUE(AllEqual(channel, 192, 9000, 0.0f));
  EXPECT_EQ(importer.out[0][0], peer[0][8000]);
  EXPECT_EQ(importer.object.nextAudioPosition, 8192);
}

// A source that delivers nothing, without an end or an error, ends the
// request with silence instead of being asked again and again.
TEST(AudioImport, AStalledFillEndsTheRequest) {
  Importer importer(Fixture("pcm_5_1.mov"));
  ASSERT_EQ(importer.Get(0, 100), 0);
  media::testing::SetStalledFills(true);
  const std::int32_t result = importer.Get(10000, 1000);
  media::testing::SetStalledFills(false);
  EXPECT_EQ(result, 0);
  for (const auto& channel : importer.out) EXPECT_TRUE(AllEqual(channel, 0, 1000, 0.0f));
  EXPECT_EQ(importer.object.audioBufferFrames, 0);
  // Once the source delivers again, so does the importer.
  ASSERT_EQ(importer.Get(10000, 1000), 0);
  const auto peer = FfmpegDecode(Fixture("pcm_5_1.mov"), 0, 6);
  EXPECT_EQ(importer.out[0][0], peer[0][10000]);
}

// An inactive movie is made active by the first fill.
TEST(AudioImport, ActivatesTheMovie) {
  Importer importer(Fixture("pcm_5_1.mov"));
  importer.object.movie->active = false;
  ASSERT_EQ(importer.Get(0, 10), 0);
  EXPECT_TRUE(importer.object.movie->active);
}

// Reads from several threads on one object are serialised by the global
// critical section: each gets exactly its own range.
TEST(AudioImport, ConcurrentReadsEachGetTheirRange) {
  Importer importer(Fixture("aac_stereo.m4a"));
  const auto peer = FfmpegDecode(Fixture("aac_stereo.m4a"), 0, 2);
  auto reader = [&](unsigned seed, int& failures) {
    std::mt19937 random(seed);
    std::vector<float> left(3000), right(3000);
    float* buffers[2] = {left.data(), right.data()};
    for (int i = 0; i < 40; ++i) {
      host::AudioRequestRecord record{};
      record.position = std::uniform_int_distribution<int>(0, 40000)(random);
      record.size = 3000;
      record.buffers = buffers;
      record.object = &importer.object;
      if (SelGetAudio(&importer.object, &record) != 0) ++failures;
      // Jumps restart the decoder, so AAC's noise bands may differ slightly.
      for (int k = 0; k < 3000; k += 97)
        if (std::fabs(left[static_cast<std::size_t>(k)] - peer[0][static_cast<std::size_t>(record.position + k)]) > 1e-3)
          ++failures;
    }
  };
  int failuresA = 0, failuresB = 0;
  std::thread a(reader, 1u, std::ref(failuresA));
  std::thread b(reader, 2u, std::ref(failuresB));
  a.join();
  b.join();
  EXPECT_EQ(failuresA, 0);
  EXPECT_EQ(failuresB, 0);
}

}  // namespace
}  // namespace reelwick::audiotest
