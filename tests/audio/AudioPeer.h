#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The independent peer the audio tests compare with: the ffmpeg command's
// decode of one audio stream as 32-bit float, and small files it makes.
namespace reelwick::audiotest {

// Channels of `ffmpeg -i path -map 0:a:stream [options] -f f32le -`,
// de-interleaved.
// Empty when ffmpeg fails.
std::vector<std::vector<float>> FfmpegDecode(const std::string& path, int stream, int channels,
                                             const std::string& options = "");

// Runs a shell command; true when it exits with 0.
bool RunShell(const std::string& command);

// A scratch folder for files the tests make, removed with the process.
std::string ScratchDir();

std::string Fixture(const char* name);

// A movie of two enabled stereo 'sowt' tracks at 48 kHz, one second each:
// 440 and 660 Hz in the first track's channels, 880 and 990 Hz in the
// second's. Made once per run.
std::string TwoEnabledTracks();

}  // namespace reelwick::audiotest
