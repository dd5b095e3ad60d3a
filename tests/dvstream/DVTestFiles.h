#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Files and the ffprobe peer for the DV stream tests.
namespace dvtest {

// A stream made by make_dv_files.sh, by its name without ".dv"; names
// starting "fixture_" are the committed fixtures of tests/fixtures.
std::string StreamPath(const std::string& name);

std::vector<std::uint8_t> ReadBytes(const std::string& path);
// Writes a scratch file private to the running test and returns its path.
std::string WriteScratch(const std::string& name, const std::vector<std::uint8_t>& bytes);

struct ProbedAudio {
  int sampleRate = 0;
  int channels = 0;
  std::string codecName;
  std::string codecTag;
};

struct ProbedPacket {
  std::uint64_t pos = 0;
  std::uint32_t size = 0;
  double time = 0;  // presentation time in seconds
};

// What ffprobe says of a file: its first video stream and every audio stream.
struct Probe {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::string codecName;
  std::string codecTag;
  int rateNumerator = 0;
  int rateDenominator = 0;
  std::vector<ProbedPacket> videoPackets;
  std::vector<ProbedPacket> firstAudioPackets;  // of the first audio stream
  std::vector<ProbedAudio> audio;
};

Probe RunFfprobe(const std::string& path);
// The same from the JSON `ffprobe -show_streams -show_packets -of json` wrote
// (the views committed beside the fixtures).
Probe ReadFfprobeJson(const std::string& path);

}  // namespace dvtest
