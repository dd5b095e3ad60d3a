/*
 * Runs ffmpeg and ffprobe through the shell and parses their text into frame hashes and a count,
 * while libavutil packs and hashes a decoded frame so that the two strings can be compared.
 * Samples are numbered in decode order and ffmpeg's frames come in display order, so sorting by
 * display time pairs them by position. A command that gives no output ends as an empty list or -1,
 * which callers have to check.
 */
#include "tests/video/VideoPeer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <numeric>
#include <sstream>

#include "media/movie/MovieSource.h"
#include "tests/audio/AudioPeer.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/md5.h>
#include <libavutil/pixdesc.h>
}

namespace reelwick::videotest {

std::string PictureMd5(const AVFrame& frame) {
  const auto format = static_cast<AVPixelFormat>(frame.format);
  // Alignment 1, here and in the copy, drops row padding: a 96x64 rgb24 picture packs to 96 * 3 *
  // 64 = 18432 bytes whatever its linesize.
  const int size = av_image_get_buffer_size(format, frame.width, frame.height, 1);
  if (size <= 0) return {};
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(size));
  if (av_image_copy_to_buffer(packed.data(), size, frame.data, frame.linesize, format, frame.width, frame.height, 1) < 0)
    return {};
  std::uint8_t digest[16];
  av_md5_sum(digest, packed.data(), size);
  char text[33];
  // Each call writes two digits and a terminator that the next one overwrites; the last terminator
  // lands in text[32].
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  return text;
}

std::string PixelFormatName(const AVFrame& frame) {
  const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame.format));
  return name != nullptr ? name : "";
}

namespace {

std::string Capture(const std::string& command) {
  // The deleter closes the pipe but drops the exit status, so a failed command shows only in its
  // output.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string out;
  char block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, pipe.get())) > 0) out.append(block, got);
  return out;
}

// The -ignore_editlist option belongs to ffmpeg's mov demuxer, so .dv files go without it.
bool IsMovieFamily(const std::string& path) {
  const auto dot = path.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : path.substr(dot);
  return extension != ".dv";
}

}  // namespace

std::vector<std::string> FfmpegFrameMd5(const std::string& path, const std::string& pixelFormat) {
  const std::string editList = IsMovieFamily(path) ? "-ignore_editlist 1 " : "";
  const std::string text = Capture("ffmpeg -v error -nostdin " + editList + "-i '" + path +
                                   "' -map 0:v:0 -fps_mode passthrough -pix_fmt " + pixelFormat +
                                   " -f framemd5 - 2>/dev/null");
  std::vector<std::string> hashes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The hash is the last comma-separated field, after padding spaces.
    const auto comma = line.rfind(',');
    if (comma == std::string::npos) continue;
    std::string hash = line.substr(comma + 1);
    hash.erase(0, hash.find_first_not_of(' '));
    hashes.push_back(hash);
  }
  return hashes;
}

long FfprobeFrameCount(const std::string& path) {
  const std::string editList = IsMovieFamily(path) ? "-ignore_editlist 1 " : "";
  const std::string text = Capture("ffprobe -v error " + editList +
                                   "-select_streams v:0 -count_frames -show_entries stream=nb_read_frames "
                                   "-of csv=p=0 '" + path + "' 2>/dev/null");
  try {
    // stol stops at the newline after the digits and throws on empty text.
    return std::stol(text);
  } catch (...) {
    return -1;
  }
}

OpenedMovie OpenVideo(const std::string& path) {
  OpenedMovie opened;
  if (media::OpenMovie(path, 0, opened.movie) != media::err::kNone || !opened.movie) return opened;
  for (const auto& track : opened.movie->tracks) {
    if (track->media.handlerType == media::FourCC("vide")) {
      // Points into opened.movie, so it is valid only while that movie lives.
      opened.video = track.get();
      break;
    }
  }
  return opened;
}

std::vector<std::uint32_t> DisplayOrder(const media::Track& track) {
  const media::SampleTable& table = track.media.samples;
  std::vector<std::uint32_t> order(table.SampleCount());
  std::iota(order.begin(), order.end(), 1u);
  // Display times 0, 30, 10, 20 give the order 1, 3, 4, 2; equal times stay in decode order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return table.DisplayTimeOf(a) < table.DisplayTimeOf(b); });
  return order;
}

std::map<std::uint32_t, std::string> PeerHashes(const std::string& path, const media::Track& track,
                                                const std::string& pixelFormat) {
  const auto order = DisplayOrder(track);
  const auto hashes = FfmpegFrameMd5(path, pixelFormat);
  std::map<std::uint32_t, std::string> out;
  for (std::size_t i = 0; i < order.size() && i < hashes.size(); ++i) out[order[i]] = hashes[i];
  return out;
}

std::string MadeWithFfmpeg(const std::string& name, const std::string& arguments) {
  static std::mutex mutex;
  static std::map<std::string, std::string> made;
  std::lock_guard lock(mutex);
  // The name alone is the key, so later calls with other arguments get the first file. A failure
  // is not stored, and the next call tries again.
  if (auto it = made.find(name); it != made.end()) return it->second;
  const std::string path = audiotest::ScratchDir() + "/" + name;
  if (!audiotest::RunShell("ffmpeg -v error -nostdin -y " + arguments + " '" + path + "'")) return {};
  made[name] = path;
  return path;
}

}  // namespace reelwick::videotest
