/*
 * Runs the ffmpeg command through the shell, both to decode reference samples and to build a test
 * movie. FfmpegDecode reads raw floats from a pipe and splits them by channel, while
 * TwoEnabledTracks writes its movie into the scratch folder that ScratchDir makes on first use.
 * Both need ffmpeg on the search path.
 */
#include "tests/audio/AudioPeer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <filesystem>
#include <memory>

namespace reelwick::audiotest {

bool RunShell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::vector<std::vector<float>> FfmpegDecode(const std::string& path, int stream, int channels,
                                             const std::string& options) {
  const std::string command = "ffmpeg -v error -nostdin -i '" + path + "' -map 0:a:" + std::to_string(stream) +
                              " " + options + " -f f32le -c:a pcm_f32le -";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::vector<float> interleaved;
  float block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, sizeof(float), 4096, pipe.get())) > 0) interleaved.insert(interleaved.end(), block, block + got);
  std::vector<std::vector<float>> out(static_cast<std::size_t>(channels));
  // Integer division drops an incomplete last frame: 13 floats in 6 channels give 2 frames.
  const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
  for (int c = 0; c < channels; ++c) {
    out[static_cast<std::size_t>(c)].resize(frames);
    // Frames lie one after another in the pipe's output, so channel 4 of frame 2 in a six-channel
    // stream is float 2 * 6 + 4 = 16.
    for (std::size_t i = 0; i < frames; ++i)
      out[static_cast<std::size_t>(c)][i] = interleaved[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
  }
  return out;
}

namespace {
// Removed when the test program ends.
struct Scratch {
  std::string path;
  Scratch() {
    // mkdtemp overwrites the X's in place, so the pattern must be a writable array. It answers
    // null on failure, which leaves path empty and the destructor with nothing to remove.
    char pattern[] = "/tmp/reelwick-audio-XXXXXX";
    const char* made = mkdtemp(pattern);
    path = made ? made : "";
  }
  ~Scratch() {
    // With an error code, remove_all reports a file system error there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};
}  // namespace

std::string ScratchDir() {
  static Scratch scratch;
  return scratch.path;
}

std::string Fixture(const char* name) { return std::string(REELWICK_FIXTURES) + "/" + name; }

std::string TwoEnabledTracks() {
  static const std::string path = [] {
    const std::string file = ScratchDir() + "/two_enabled.mov";
    // Each amerge joins two mono tones into one stereo stream, and the default disposition on both
    // streams is what marks both tracks enabled.
    RunShell("ffmpeg -v error -nostdin -y "
             "-f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=1\" "
             "-f lavfi -i \"sine=frequency=660:sample_rate=48000:duration=1\" "
             "-f lavfi -i \"sine=frequency=880:sample_rate=48000:duration=1\" "
             "-f lavfi -i \"sine=frequency=990:sample_rate=48000:duration=1\" "
             "-filter_complex \"[0][1]amerge=inputs=2[a];[2][3]amerge=inputs=2[b]\" -map \"[a]\" -map \"[b]\" "
             "-c:a pcm_s16le -disposition:a:0 default -disposition:a:1 default '" + file + "'");
    return file;
  }();
  return path;
}

}  // namespace reelwick::audiotest
