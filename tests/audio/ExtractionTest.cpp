#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "media/audio/MovieAudioExtraction.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "tests/audio/AudioPeer.h"
#include "tests/support/KnownFaults.h"

namespace reelwick::audiotest {
namespace {

using Channels = std::vector<std::vector<float>>;

struct Opened {
  std::unique_ptr<media::Movie> movie;
  std::unique_ptr<media::MovieAudioExtraction> extraction;
};

// Opens the file and begins an extraction of all its channels, discrete,
// one float buffer per channel, at the extraction's own rate.
Opened Open(const std::string& path) {
  Opened opened;
  EXPECT_EQ(media::OpenMovie(path, 0, opened.movie), media::err::kNone) << path;
  if (!opened.movie) return opened;
  EXPECT_EQ(media::MovieAudioExtraction::Begin(opened.movie.get(), 0, opened.extraction), media::err::kNone);
  if (!opened.extraction) return opened;
  opened.extraction->SetAllChannelsDiscrete(true);
  media::ExtractionFormat format = opened.extraction->Format();
  format.formatFlags = media::kExtractionFlagIsFloat | media::kExtractionFlagIsNonInterleaved;
  format.channelsPerFrame = opened.extraction->SourceChannels();
  format.bytesPerFrame = format.bytesPerPacket = 4;
  EXPECT_EQ(opened.extraction->SetFormat(format), media::err::kNone);
  return opened;
}

// One fill of up to `frames` frames into per-channel vectors.
std::uint32_t Fill(media::MovieAudioExtraction& extraction, std::uint32_t frames, Channels& out,
                   std::uint32_t* flags = nullptr) {
  const std::uint32_t channels = extraction.Format().channelsPerFrame;
  out.assign(channels, std::vector<float>(frames, -7.0f));
  std::vector<media::ExtractionBuffer> buffers(channels);
  for (std::uint32_t c = 0; c < channels; ++c)
    buffers[c] = {1, static_cast<std::uint32_t>(frames * sizeof(float)), out[c].data()};
  std::uint32_t got = frames;
  std::uint32_t outFlags = 0;
  EXPECT_EQ(extraction.Fill(got, buffers, outFlags), media::err::kNone);
  for (auto& channel : out) channel.resize(got);
  if (flags) *flags = outFlags;
  return got;
}

// Everything from the current time to the end, 8192 frames a fill.
Channels ReadToEnd(media::MovieAudioExtraction& extraction) {
  Channels all(extraction.Format().channelsPerFrame);
  for (int guard = 0; guard < 100000; ++guard) {
    Channels part;
    std::uint32_t flags = 0;
    const std::uint32_t got = Fill(extraction, 8192, part, &flags);
    for (std::size_t c = 0; c < all.size(); ++c) all[c].insert(all[c].end(), part[c].begin(), part[c].end());
    if (flags & media::kExtractionComplete) break;
    EXPECT_GT(got, 0u);
    if (got == 0) break;
  }
  return all;
}

void ExpectClose(const std::vector<float>& ours, const std::vector<float>& peer, std::size_t frames,
                 double tolerance, const std::string& what) {
  ASSERT_GE(ours.size(), frames) << what;
  ASSERT_GE(peer.size(), frames) << what;
  std::size_t bad = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const bool ok = tolerance == 0 ? ours[i] == peer[i] : std::fabs(ours[i] - peer[i]) <= tolerance;
    if (!ok && bad++ == 0) first = i;
  }
  EXPECT_EQ(bad, 0u) << what << ": first difference at frame " << first << ": " << ours[first] << " vs "
                     << peer[first];
}

struct PeerCase {
  std::string file;         // fixture name or a file made in SetUpTestSuite
  int stream;               // ffmpeg's audio stream index
  std::uint32_t firstChannel;  // where the stream's channels start in the extraction
  int channels;
  double tolerance;         // 0: bit-exact
  // The extraction ends where the track's edit ends; ffmpeg keeps the
  // encoder's padding after it. -1: the lengths must be equal.
  std::int64_t frames;
  // Reading after a jump against reading from the start. AAC's noise
  // substitution draws from a generator that runs through the whole stream,
  // so its noise bands differ after a jump, as do the dithered mantissas of
  // AC-3; everything else is exact. The decoders are deterministic, so at
  // the test's fixed positions each file's largest difference is the same
  // every run: the bounds sit just above it (AAC 1.9e-5 in
  // h264_bframes.mp4, 6.1e-5 in aac_stereo.m4a, 1.07e-4 in aac.mov,
  // 2.11e-4 in mobile.3gp; AC-3 4.6e-5); a jump landing one sample off
  // differs by about 1e-2 in these files' tones. Elsewhere a jump can
  // differ more: ffmpeg's own -ss decode of h264_bframes.mp4 from 0.95 s
  // differs from its decode from the start by 1.1e-3.
  double seekTolerance = 0;
  // Where each of the stream's channels is in ffmpeg's decode. Empty: the
  // same place. libavcodec decodes into its own order (L R C LFE, then the
  // surrounds); the extraction delivers the order the file's layout states.
  std::vector<int> peerChannels = {};
  // Why ffmpeg delivers fewer frames than the track holds, when it does:
  // then `frames` is the track's count, the frames ffmpeg gives are
  // compared, and those after them are not (they are sound, not silence).
  const char* peerShort = nullptr;
};

// The six-channel source of the multichannel files: L R C LFE Ls Rs at 200,
// 300, 400, 50, 500 and 600 Hz, 0.5 s at 48 kHz.
std::string SixTones() {
  std::string inputs;
  for (const char* frequency : {"200", "300", "400", "50", "500", "600"})
    inputs += std::string("-f lavfi -i \"sine=frequency=") + frequency + ":sample_rate=48000:duration=0.5\" ";
  return inputs + "-filter_complex \"[0][1][2][3][4][5]amerge=inputs=6,channelmap=channel_layout=5.1[a]\" -map \"[a]\" ";
}

// libavcodec's 5.1 order (L R C LFE Ls Rs) seen from each codec's own.
const std::vector<int> kFromAacOrder = {2, 0, 1, 4, 5, 3};    // C L R Ls Rs LFE (AAC, ALAC)
const std::vector<int> kFromAc3Order = {0, 2, 1, 4, 5, 3};    // L C R Ls Rs LFE (AC-3, E-AC-3, Opus)

// Small files of every codec the extraction reads, made once per run in
// the scratch folder: two tones, 0.7 s at 48 kHz.
void MakeCodecFiles() {
  static const bool made = [] {
    const std::string dir = ScratchDir();
    const std::string tone = "-f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=0.7\" "
                             "-f lavfi -i \"sine=frequency=660:sample_rate=48000:duration=0.7\" "
                             "-filter_complex \"[0][1]amerge=inputs=2[a]\" -map \"[a]\" ";
    auto make = [&](const std::string& codec, const std::string& name, const std::string& extra = "") {
      RunShell("ffmpeg -v error -nostdin -y " + tone + extra + " -c:a " + codec + " '" + dir + "/" + name + "'");
    };
    make("pcm_s16be", "twos.mov");
    make("pcm_s16le", "sowt.mov");
    make("pcm_s24be", "in24.mov");
    make("pcm_s32be", "in32.mov");
    make("pcm_f32be", "fl32.mov");
    make("pcm_f64be", "fl64.mov");
    make("pcm_u8", "raw8.mov");
    make("pcm_s8", "twos8.mov");
    make("pcm_s24le", "lpcm24.mov");
    make("pcm_mulaw", "ulaw.mov");
    make("pcm_alaw", "alaw.mov");
    make("adpcm_ima_qt", "ima4.mov");
    make("alac", "alac.m4a");
    make("alac", "alac.mov");
    make("libmp3lame", "mp3.mov", "-b:a 128k");
    make("ac3", "ac3.mov", "-b:a 192k");
    make("aac", "aac.mov", "-b:a 128k");
    // Six channels with no 'chan' box, so the codec's configuration states
    // the layout ('dec3', 'alac', 'dOps'); the .mov ALAC file has ffmpeg's
    // 'chan' box instead, naming its channels in libavcodec's order.
    auto makeSix = [&](const std::string& codec, const std::string& name) {
      RunShell("ffmpeg -v error -nostdin -y " + SixTones() + " -c:a " + codec + " '" + dir + "/" + name + "'");
    };
    makeSix("eac3", "eac3_5_1.mp4");
    makeSix("alac", "alac_5_1.m4a");
    makeSix("alac", "alac_5_1.mov");
    makeSix("libopus", "opus_5_1.mp4");
    // Above 65535 Hz only a version 2 description holds the rate: 'lpcm'
    // with its format flags.
    for (const char* codec : {"pcm_s16le", "pcm_s24be", "pcm_f32le", "pcm_s32le"}) {
      RunShell("ffmpeg -v error -nostdin -y -f lavfi -i \"sine=frequency=1000:sample_rate=96000:duration=0.3\" "
               "-ac 2 -c:a " + std::string(codec) + " '" + dir + "/lpcm_" + codec + ".mov'");
    }
    return true;
  }();
  (void)made;
}

class ExtractionPeer : public ::testing::TestWithParam<PeerCase> {
 public:
  static void SetUpTestSuite() {
    TwoEnabledTracks();
    MakeCodecFiles();
  }
};

std::string PathOf(const std::string& file) {
  if (!file.empty() && file.front() == '/') return file;
  const std::string scratch = ScratchDir() + "/" + file;
  if (FILE* f = std::fopen(scratch.c_str(), "rb")) {
    std::fclose(f);
    return scratch;
  }
  return Fixture(file.c_str());
}

TEST_P(ExtractionPeer, EqualsFfmpegDecodeOfTheStream) {
  const PeerCase& c = GetParam();
  reelwick::testfiles::CompareAllowingKnownFault(c.file, "extraction: equals ffmpeg's decode", [&] {
  const std::string path = PathOf(c.file);
  const Channels peer = FfmpegDecode(path, c.stream, c.channels);
  ASSERT_FALSE(peer.empty() || peer[0].empty()) << "ffmpeg could not decode " << path;
  Opened opened = Open(path);
  ASSERT_TRUE(opened.extraction);
  const Channels ours = ReadToEnd(*opened.extraction);
  ASSERT_GE(ours.size(), c.firstChannel + static_cast<std::size_t>(c.channels));
  const std::size_t ourFrames = ours[c.firstChannel].size();
  EXPECT_EQ(static_cast<std::int64_t>(ourFrames), opened.extraction->EndFrame());
  if (c.frames < 0) {
    EXPECT_EQ(ourFrames, peer[0].size()) << path;
  } else {
    EXPECT_EQ(static_cast<std::int64_t>(ourFrames), c.frames) << path;
    // An edit may also run past the media's last sample: silence there.
    if (c.peerShort == nullptr) {
      for (std::size_t k = 0; k < ours.size(); ++k)
        for (std::size_t i = peer[0].size(); i < ourFrames; ++i)
          EXPECT_EQ(ours[k][i], 0.0f) << path << " frame " << i;
    } else {
      EXPECT_LT(peer[0].size(), ourFrames) << path << ": " << c.peerShort;
    }
  }
  const std::size_t frames = std::min(ourFrames, peer[0].size());
  for (int k = 0; k < c.channels; ++k) {
    const int from = c.peerChannels.empty() ? k : c.peerChannels[static_cast<std::size_t>(k)];
    ExpectClose(ours[c.firstChannel + static_cast<std::size_t>(k)], peer[static_cast<std::size_t>(from)], frames,
                c.tolerance, path + " channel " + std::to_string(k));
  }
  });
}

INSTANTIATE_TEST_SUITE_P(
    Files, ExtractionPeer,
    ::testing::Values(
        // Uncompressed: bit-exact.
        PeerCase{"pcm_5_1.mov", 0, 0, 6, 0, -1}, PeerCase{"two_sound_tracks.mov", 0, 0, 2, 0, -1},
        PeerCase{"two_enabled.mov", 0, 0, 2, 0, -1}, PeerCase{"two_enabled.mov", 1, 2, 2, 0, -1}, PeerCase{"dv_pal.mov", 0, 0, 2, 0, -1},
        PeerCase{"dv_ntsc.mov", 0, 0, 2, 0, -1}, PeerCase{"twos.mov", 0, 0, 2, 0, -1},
        PeerCase{"sowt.mov", 0, 0, 2, 0, -1}, PeerCase{"in24.mov", 0, 0, 2, 0, -1},
        PeerCase{"in32.mov", 0, 0, 2, 0, -1}, PeerCase{"fl32.mov", 0, 0, 2, 0, -1},
        PeerCase{"fl64.mov", 0, 0, 2, 0, -1}, PeerCase{"raw8.mov", 0, 0, 2, 0, -1},
        PeerCase{"twos8.mov", 0, 0, 2, 0, -1}, PeerCase{"lpcm24.mov", 0, 0, 2, 0, -1},
        PeerCase{"lpcm_pcm_s16le.mov", 0, 0, 2, 0, -1}, PeerCase{"lpcm_pcm_s24be.mov", 0, 0, 2, 0, -1},
        PeerCase{"lpcm_pcm_f32le.mov", 0, 0, 2, 0, -1}, PeerCase{"lpcm_pcm_s32le.mov", 0, 0, 2, 0, -1},
        // DV audio inside raw DV streams, decoded from the frames.
        PeerCase{"dv_pal.dv", 0, 0, 2, 0, -1}, PeerCase{"dv_ntsc.dv", 0, 0, 2, 0, -1},
        // Through libavcodec, lossless or stateless: the same bits.
        PeerCase{"ulaw.mov", 0, 0, 2, 0, -1}, PeerCase{"alaw.mov", 0, 0, 2, 0, -1},
        PeerCase{"ima4.mov", 0, 0, 2, 0, -1}, PeerCase{"alac.m4a", 0, 0, 2, 0, -1},
        PeerCase{"alac.mov", 0, 0, 2, 0, -1},
        // Lossy, with the encoder's delay cut by the edit list.
        PeerCase{"aac_stereo.m4a", 0, 0, 2, 1e-6, 44100, 7e-5}, PeerCase{"h264_bframes.mp4", 0, 0, 2, 1e-6, 48000, 2.5e-5},
        PeerCase{"mobile.3gp", 0, 0, 1, 1e-6, 16000, 2.5e-4}, PeerCase{"aac.mov", 0, 0, 2, 1e-6, 33600, 1.25e-4},
        PeerCase{"mp3.mov", 0, 0, 2, 1e-6, 33600}, PeerCase{"ac3.mov", 0, 0, 2, 1e-6, 33504, 5.5e-5},
        // GStreamer's muxers: PCM at every sample size qtmux writes in
        // 'sowt' and 'twos', 5.1 without a 'chan' box, a fragmented file, a
        // 3GPP file. Their edits count in a movie time scale of 1/1800 s:
        // the PCM files' end 10 frames before their last samples, and the
        // AC-3 file's 5 frames after its last (silence, which ffmpeg does
        // not give).
        PeerCase{"gstreamer/pcm_s8_qtmux.mov", 0, 0, 2, 0, 4987}, PeerCase{"gstreamer/pcm_s16be_qtmux.mov", 0, 0, 2, 0, 4987},
        PeerCase{"gstreamer/pcm_s24le_qtmux.mov", 0, 0, 2, 0, 4987},
        PeerCase{"gstreamer/pcm_s32be_qtmux.mov", 0, 0, 2, 0, 4987},
        PeerCase{"gstreamer/aac_5_1_mp4mux.m4a", 0, 0, 6, 1e-6, 25013, 1.6e-3, kFromAacOrder},
        PeerCase{"gstreamer/ac3_5_1_mp4mux.mp4", 0, 0, 6, 1e-6, 12293, 3.2e-4, kFromAc3Order},
        // No edit list: the last packet's table duration ends the sound.
        PeerCase{"gstreamer/h264_aac_fragmented_mp4mux.mp4", 0, 0, 2, 1e-6, 41024, 1.1e-5},
        PeerCase{"gstreamer/aac_3gppmux.3gp", 0, 0, 1, 1e-6, 17022, 2.2e-4},
        // Six channels laid out by the codec's configuration, and by 'chan'.
        PeerCase{"eac3_5_1.mp4", 0, 0, 6, 1e-6, 24288, 4.5e-5, kFromAc3Order},
        PeerCase{"alac_5_1.m4a", 0, 0, 6, 0, -1, 0, kFromAacOrder}, PeerCase{"alac_5_1.mov", 0, 0, 6, 0, -1},
        PeerCase{"opus_5_1.mp4", 0, 0, 6, 1e-6, 24000, 1e-5, kFromAc3Order},
        // libquicktime: every PCM form in version 0 and 1 descriptions
        // (each table sample one frame, 'stsz' 1), 8 to 64 bits, both byte
        // orders, 1, 2 and 6 channels (no 'chan' box: stored order), 44.1,
        // 48 and 96 kHz; u-law, A-law and IMA ADPCM through libavcodec.
        PeerCase{"libquicktime/twos_lqt.mov", 0, 0, 2, 0, -1},
        PeerCase{"libquicktime/twos_mono_44k_lqt.mov", 0, 0, 1, 0, -1},
        PeerCase{"libquicktime/twos_8bit_lqt.mov", 0, 0, 2, 0, -1},
        PeerCase{"libquicktime/sowt_lqt.mov", 0, 0, 2, 0, -1},
        PeerCase{"libquicktime/sowt_24bit_lqt.mov", 0, 0, 2, 0, -1},
        PeerCase{"libquicktime/sowt_6ch_lqt.mov", 0, 0, 6, 0, -1},
        PeerCase{"libquicktime/sowt_96k_lqt.mov", 0, 0, 2, 0, -1},
        PeerCase{"libquicktime/raw8_mono_lqt.mov", 0, 0, 1, 0, -1},
        PeerCase{"libquicktime/in24_lqt.mov", 0, 0, 2, 0, -1},
        PeerCase{"libquicktime/in24_le_6ch_lqt.mov", 0, 0, 6, 0, -1},
        PeerCase{"libquicktime/in32_lqt.mov", 0, 0, 2, 0, -1},
        PeerCase{"libquicktime/in32_le_lqt.mov", 0, 0, 2, 0, -1},
        PeerCase{"libquicktime/fl32_lqt.mov", 0, 0, 2, 0, -1},
        PeerCase{"libquicktime/fl32_le_96k_lqt.mov", 0, 0, 2, 0, -1},
        PeerCase{"libquicktime/fl64_lqt.mov", 0, 0, 2, 0, -1},
        PeerCase{"libquicktime/ulaw_mono_lqt.mov", 0, 0, 1, 0, -1},
        PeerCase{"libquicktime/alaw_mono_lqt.mov", 0, 0, 1, 0, -1},
        PeerCase{"libquicktime/lpcm_s16_lqt.mov", 0, 0, 2, 0, -1},
        PeerCase{"libquicktime/lpcm_s24_6ch_lqt.mov", 0, 0, 6, 0, -1},
        PeerCase{"libquicktime/lpcm_s32_le_lqt.mov", 0, 0, 2, 0, -1},
        PeerCase{"libquicktime/lpcm_f32_96k_lqt.mov", 0, 0, 2, 0, -1},
        PeerCase{"libquicktime/lpcm_f64_lqt.mov", 0, 0, 1, 0, -1},
        PeerCase{"libquicktime/ima4_lqt.mov", 0, 0, 2, 1e-6, -1},
        // The track's last chunk holds 58 frames in one whole 64-frame
        // block; ffmpeg sizes the chunk as 58 / 64 blocks, rounded down to
        // none, and gives only the 4352 frames before it.
        PeerCase{"libquicktime/ima4_mono_44k_lqt.mov", 0, 0, 1, 1e-6, 4410, 0, {},
                 "ffmpeg drops the last chunk's 58 frames (it rounds 58 / 64 blocks down to none)"},
        PeerCase{"libquicktime/udta_lqt.mov", 0, 0, 2, 0, -1},
        // The files exiftool and AtomicParsley tagged: the same sound after
        // the boxes they wrote moved the media data (mono AAC at 64 kb/s,
        // whose reads after a jump differ by less than 2.5e-4).
        PeerCase{"tagged/ap_ilst.m4a", 0, 0, 1, 1e-6, 22050, 2.5e-4}, PeerCase{"tagged/ap_ilst.mp4", 0, 0, 1, 1e-6, 19200, 2.5e-4},
        PeerCase{"tagged/exif_ilst.mp4", 0, 0, 1, 1e-6, 19200, 2.5e-4}, PeerCase{"tagged/exif_udta.mov", 0, 0, 1, 0, -1},
        PeerCase{"tagged/exif_keys.mov", 0, 0, 1, 0, -1}),
    [](const ::testing::TestParamInfo<PeerCase>& param) {
      std::string name = param.param.file + "_" + std::to_string(param.param.stream);
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Reads at arbitrary positions in arbitrary order give what a read from the
// start gives, for codecs with and without decoder state.
TEST_P(ExtractionPeer, ArbitraryPositionsMatchTheSequentialRead) {
  const PeerCase& c = GetParam();
  reelwick::testfiles::CompareAllowingKnownFault(c.file, "extraction: reads after a jump", [&] {
  const std::string path = PathOf(c.file);
  Opened whole = Open(path);
  ASSERT_TRUE(whole.extraction);
  const Channels reference = ReadToEnd(*whole.extraction);
  const auto total = static_cast<std::int64_t>(reference[0].size());
  ASSERT_GT(total, 0);
  Opened opened = Open(path);
  ASSERT_TRUE(opened.extraction);
  const double rate = opened.extraction->Format().sampleRate;
  std::mt19937 random(1234);
  for (int i = 0; i < 12; ++i) {
    const std::int64_t at = std::uniform_int_distribution<std::int64_t>(0, total - 1)(random);
    const auto count = static_cast<std::uint32_t>(std::uniform_int_distribution<int>(1, 3000)(random));
    ASSERT_EQ(opened.extraction->SetCurrentTime(at, static_cast<std::int32_t>(rate)), media::err::kNone);
    Channels part;
    const std::uint32_t got = Fill(*opened.extraction, count, part);
    ASSERT_EQ(got, static_cast<std::uint32_t>(std::min<std::int64_t>(count, total - at)));
    for (std::size_t ch = 0; ch < reference.size(); ++ch) {
      const std::vector<float> expected(reference[ch].begin() + at, reference[ch].begin() + at + got);
      ExpectClose(part[ch], expected, got, c.seekTolerance,
                  path + " at " + std::to_string(at) + " channel " + std::to_string(ch));
    }
  }
  });
}

// A pass from the start decodes every packet once and never seeks.
TEST(Extraction, SequentialFillsNeverSeek) {
  for (const char* name : {"aac_stereo.m4a", "h264_bframes.mp4", "dv_pal.dv", "pcm_5_1.mov"}) {
    Opened opened = Open(Fixture(name));
    ASSERT_TRUE(opened.extraction);
    ReadToEnd(*opened.extraction);
    EXPECT_LE(opened.extraction->Seeks(), 1u) << name;  // the first read finds its packet
    const std::uint64_t packets = opened.movie->tracks.size() > 0 ? [&] {
      std::uint64_t n = 0;
      for (const auto& track : opened.movie->tracks)
        if (track->media.handlerType == media::FourCC("soun")) n += track->media.SampleCount();
      return n;
    }() : 0;
    if (std::string(name) != "pcm_5_1.mov") {
      EXPECT_LE(opened.extraction->PacketsDecoded(), packets) << name;
    }
  }
}

TEST(Extraction, FillReportsCompletionAtTheEndAndDeliversNothingAfter) {
  Opened opened = Open(Fixture("pcm_5_1.mov"));
  ASSERT_TRUE(opened.extraction);
  const std::int64_t end = opened.extraction->EndFrame();
  EXPECT_EQ(end, 24000);
  ASSERT_EQ(opened.extraction->SetCurrentTime(end - 100, 48000), media::err::kNone);
  Channels part;
  std::uint32_t flags = 0;
  EXPECT_EQ(Fill(*opened.extraction, 8192, part, &flags), 100u);
  EXPECT_EQ(flags & media::kExtractionComplete, media::kExtractionComplete);
  EXPECT_EQ(Fill(*opened.extraction, 8192, part, &flags), 0u);
  EXPECT_EQ(flags & media::kExtractionComplete, media::kExtractionComplete);
  EXPECT_EQ(opened.extraction->SetCurrentTime(-1, 48000), media::err::kParam);
}

TEST(Extraction, RefusesFormatsItCannotDeliverAndBadBuffers) {
  Opened opened = Open(TwoEnabledTracks());
  ASSERT_TRUE(opened.extraction);
  media::ExtractionFormat format = opened.extraction->Format();
  EXPECT_EQ(format.channelsPerFrame, 4u);  // both stereo tracks, discrete
  EXPECT_EQ(format.sampleRate, 48000.0);
  media::ExtractionFormat integer = format;
  integer.formatFlags = 0x4;
  integer.bitsPerChannel = 16;
  EXPECT_EQ(opened.extraction->SetFormat(integer), media::err::kParam);
  media::ExtractionFormat none = format;
  none.channelsPerFrame = 0;
  EXPECT_EQ(opened.extraction->SetFormat(none), media::err::kParam);
  std::uint32_t frames = 10;
  std::uint32_t flags = 0;
  std::vector<media::ExtractionBuffer> empty;
  EXPECT_EQ(opened.extraction->Fill(frames, empty, flags), media::err::kParam);
  media::ExtractionBuffer missing{1, 40, nullptr};
  frames = 10;
  EXPECT_EQ(opened.extraction->Fill(frames, {&missing, 1}, flags), media::err::kParam);
}

// Without discrete channels the tracks are mixed onto the extraction's
// channels; one interleaved buffer gets the same samples as separate ones.
TEST(Extraction, MixesTracksAndFillsInterleavedBuffers) {
  Opened opened = Open(TwoEnabledTracks());
  ASSERT_TRUE(opened.extraction);
  const Channels discrete = ReadToEnd(*opened.extraction);

  std::unique_ptr<media::MovieAudioExtraction> mixed;
  ASSERT_EQ(media::MovieAudioExtraction::Begin(opened.movie.get(), 0, mixed), media::err::kNone);
  EXPECT_EQ(mixed->Format().channelsPerFrame, 2u);
  std::vector<float> interleaved(2 * 1000);
  media::ExtractionBuffer one{2, static_cast<std::uint32_t>(interleaved.size() * 4), interleaved.data()};
  std::uint32_t frames = 1000;
  std::uint32_t flags = 0;
  ASSERT_EQ(mixed->Fill(frames, {&one, 1}, flags), media::err::kNone);
  ASSERT_EQ(frames, 1000u);
  EXPECT_EQ(one.byteSize, 8000u);
  for (std::size_t i = 0; i < 1000; ++i) {
    EXPECT_FLOAT_EQ(interleaved[2 * i], discrete[0][i] + discrete[2][i]);
    EXPECT_FLOAT_EQ(interleaved[2 * i + 1], discrete[1][i] + discrete[3][i]);
  }
}

// A track at another rate is resampled to the extraction's; the others are
// delivered untouched.
TEST(Extraction, ResamplesOnlyTheTrackAtAnotherRate) {
  const std::string path = ScratchDir() + "/two_rates.mov";
  ASSERT_TRUE(RunShell("ffmpeg -v error -nostdin -y -f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=1\" "
                  "-f lavfi -i \"sine=frequency=1000:sample_rate=44100:duration=1\" -map 0 -map 1 -c:a pcm_s16le "
                  "-disposition:a:0 default -disposition:a:1 default '" +
                  path + "'"));
  Opened opened = Open(path);
  ASSERT_TRUE(opened.extraction);
  EXPECT_EQ(opened.extraction->Format().sampleRate, 48000.0);
  const Channels ours = ReadToEnd(*opened.extraction);
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_EQ(ours[0].size(), 48000u);
  const Channels first = FfmpegDecode(path, 0, 1);
  ExpectClose(ours[0], first[0], 48000, 0, "48 kHz track");
  // The same libswresample settings as ffmpeg's own resampling: equal
  // samples, except in the filter's last taps, where ffmpeg flushes the
  // resampler and the extraction goes on into the silence after the track.
  const Channels resampled = FfmpegDecode(path, 1, 1, "-ar 48000");
  ASSERT_EQ(resampled[0].size(), 48000u);
  ExpectClose(ours[1], resampled[0], 48000 - 128, 0, "44.1 kHz track at 48 kHz");
  for (std::size_t i = 48000 - 128; i < 48000; ++i) EXPECT_NEAR(ours[1][i], resampled[0][i], 2e-3) << i;
  // The 1 kHz tone keeps its pitch at the new rate: count rising zero
  // crossings over the middle of the second.
  int crossings = 0;
  for (std::size_t i = 4800; i < 43200; ++i)
    if (ours[1][i - 1] < 0 && ours[1][i] >= 0) ++crossings;
  EXPECT_NEAR(crossings, 800, 2);
}

TEST(Extraction, BeginFailsClearly) {
  std::unique_ptr<media::MovieAudioExtraction> extraction;
  EXPECT_EQ(media::MovieAudioExtraction::Begin(nullptr, 0, extraction), media::err::kInvalidMovie);
  std::unique_ptr<media::Movie> silent;
  ASSERT_EQ(media::OpenMovie(Fixture("prores_hq.mov"), 0, silent), media::err::kNone);
  EXPECT_EQ(media::MovieAudioExtraction::Begin(silent.get(), 0, extraction), media::err::kInvalidTrack);
  EXPECT_FALSE(extraction);
}

// Damaged sample data decodes to something or to silence, never to a crash,
// a hang or samples that are not numbers; the length stays the track's.
TEST(Extraction, DamagedSampleDataStillEndsWhereTheTrackEnds) {
  MakeCodecFiles();
  std::mt19937 random(99);
  for (const std::string& source : {Fixture("aac_stereo.m4a"), Fixture("dv_ntsc.dv"), Fixture("pcm_5_1.mov"),
                                   ScratchDir() + "/alac.m4a", ScratchDir() + "/mp3.mov", ScratchDir() + "/ac3.mov",
                                   ScratchDir() + "/ima4.mov"}) {
    std::FILE* in = std::fopen(source.c_str(), "rb");
    ASSERT_NE(in, nullptr) << source;
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) bytes.insert(bytes.end(), block, block + got);
    std::fclose(in);
    // The sample data: the top-level 'mdat' box of a movie, anything after
    // the first frame of a raw DV stream.
    std::size_t from = 150000, to = bytes.size();
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
      const std::uint32_t size = (static_cast<std::uint32_t>(bytes[at]) << 24) | (bytes[at + 1] << 16) |
                                 (bytes[at + 2] << 8) | bytes[at + 3];
      if (std::memcmp(&bytes[at + 4], "mdat", 4) == 0) {
        from = at + 16;
        to = std::min(bytes.size(), at + size);
        break;
      }
      if (size < 8) break;
      at += size;
    }
    ASSERT_LT(from, to) << source;
    for (int round = 0; round < 3; ++round) {
      std::vector<std::uint8_t> damaged = bytes;
      for (int hit = 0; hit < 40; ++hit) {
        const std::size_t at = std::uniform_int_distribution<std::size_t>(from, to - 1)(random);
        const std::size_t length = std::min<std::size_t>(to - at, std::uniform_int_distribution<int>(1, 200)(random));
        for (std::size_t i = 0; i < length; ++i) damaged[at + i] = static_cast<std::uint8_t>(random());
      }
      const std::string path = ScratchDir() + "/damaged" + source.substr(source.rfind('.'));
      std::FILE* out = std::fopen(path.c_str(), "wb");
      ASSERT_NE(out, nullptr);
      std::fwrite(damaged.data(), 1, damaged.size(), out);
      std::fclose(out);

      std::unique_ptr<media::Movie> movie;
      if (media::OpenMovie(path, 0, movie) != media::err::kNone) continue;
      std::unique_ptr<media::MovieAudioExtraction> extraction;
      if (media::MovieAudioExtraction::Begin(movie.get(), 0, extraction) != media::err::kNone) continue;
      extraction->SetAllChannelsDiscrete(true);
      const Channels all = ReadToEnd(*extraction);
      EXPECT_EQ(static_cast<std::int64_t>(all[0].size()), extraction->EndFrame()) << source;
      for (const auto& channel : all)
        for (float v : channel) ASSERT_TRUE(std::isfinite(v)) << source;
    }
  }
}

// A jump into a raw DV stream counts the frames before it from their source
// packs and decodes only the frame it lands in.
TEST(Extraction, JumpIntoDVDecodesOnlyTheFrameItLandsIn) {
  Opened opened = Open(Fixture("dv_ntsc.dv"));
  ASSERT_TRUE(opened.extraction);
  const std::int64_t end = opened.extraction->EndFrame();
  ASSERT_EQ(end, 24024);
  ASSERT_EQ(opened.extraction->SetCurrentTime(end - 1000, 48000), media::err::kNone);
  Channels part;
  ASSERT_EQ(Fill(*opened.extraction, 500, part), 500u);
  EXPECT_EQ(opened.extraction->PacketsDecoded(), 1u);
  const Channels peer = FfmpegDecode(Fixture("dv_ntsc.dv"), 0, 2);
  ExpectClose(part[1], std::vector<float>(peer[1].end() - 1000, peer[1].end() - 500), 500, 0, "dv_ntsc.dv");
}

}  // namespace
}  // namespace reelwick::audiotest
