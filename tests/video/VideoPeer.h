#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/movie/Movie.h"
#include "media/video/TrackPictures.h"

extern "C" {
struct AVFrame;
}

// The independent peer the picture tests compare with: the ffmpeg command's
// decode of the same stream, hashed frame by frame, and its ffprobe count.
namespace reelwick::videotest {

// MD5 of a picture's planes packed with no row padding, as the ffmpeg
// command's framemd5 hashes a rawvideo frame.
std::string PictureMd5(const AVFrame& frame);
// libavutil's name of the picture's pixel format.
std::string PixelFormatName(const AVFrame& frame);

// The hashes of `ffmpeg -f framemd5` of the first video stream, decoded in
// `pixelFormat`, every frame in the order decoded (edit lists ignored, no
// frame dropped or repeated). Empty when ffmpeg fails.
std::vector<std::string> FfmpegFrameMd5(const std::string& path, const std::string& pixelFormat);
// The same hashes by sample number: ffmpeg's frames come in display order.
std::map<std::uint32_t, std::string> PeerHashes(const std::string& path, const media::Track& track,
                                                const std::string& pixelFormat);
// Frames ffprobe decodes from the first video stream; -1 when it fails.
long FfprobeFrameCount(const std::string& path);

// A movie opened by the engine, and its first video track.
struct OpenedMovie {
  std::unique_ptr<media::Movie> movie;
  media::Track* video = nullptr;
};
OpenedMovie OpenVideo(const std::string& path);

// Samples in display order.
std::vector<std::uint32_t> DisplayOrder(const media::Track& track);

// A file made by the ffmpeg command in the scratch folder: `arguments` go
// between the inputs and the output name. Made once per run and name.
std::string MadeWithFfmpeg(const std::string& name, const std::string& arguments);

}  // namespace reelwick::videotest
