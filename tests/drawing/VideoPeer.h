#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

extern "C" {
struct AVFrame;
}

#include "media/graphics/GWorld.h"
#include "media/video/PictureConverter.h"

// What the drawing tests compare with: the ffmpeg command's own decode and
// conversion of a file, frames decoded by plain libavcodec (independent of
// the engine's decoders), and picture comparisons.
namespace reelwick::drawingtest {

std::string Fixture(const char* name);

// The video fixtures with the matrix and range ffmpeg must be told to
// convert them as the engine does (none has a 'colr': BT.601 up to 576
// lines, BT.709 above, video range).
struct VideoFixture {
  const char* file;
  const char* matrix;
  const char* range;
};
const std::vector<VideoFixture>& VideoFixtures();
// ffmpeg's scale filter told a matrix and range, bicubic as the engine
// scales, followed by `after` when given.
std::string ScaleFilter(const std::string& matrix, const std::string& range, const std::string& after = "");
// A scratch folder for files the tests make, removed with the process.
std::string ScratchDir();
// Runs a shell command; true when it exits with 0.
bool RunShell(const std::string& command);

// The frames of `ffmpeg -i path -map 0:v:0 -vf FILTER -pix_fmt FORMAT -f
// rawvideo -`, every frame as decoded (no frame-rate conversion), each of
// `frameBytes` bytes. Empty when ffmpeg fails.
std::vector<std::vector<std::uint8_t>> FfmpegFrames(const std::string& path, const std::string& filter,
                                                    const std::string& pixelFormat, std::size_t frameBytes);
// ffprobe's picture size of the first video stream; false when it has none.
bool FfprobeSize(const std::string& path, int& width, int& height);
// ffprobe's count of the decoded frames of the first video stream.
int FfprobeFrameCount(const std::string& path);

// Every frame of the first video stream, decoded with libavformat and
// libavcodec as the ffmpeg command does, in display order.
using Frame = std::shared_ptr<AVFrame>;
std::vector<Frame> DecodeAll(const std::string& path);

// A world's pixels without the padding at the end of its rows.
std::vector<std::uint8_t> Packed(const media::GWorld& world);
// Writes `pattern` over every byte of the world, rows' padding included.
void FillPattern(media::GWorld& world, std::uint8_t seed);

// PSNR between two pictures of interleaved components (1 byte each, or 2
// big-endian bytes when `deep`), over the components of each pixel whose bit
// is set in `components` (bit 0 the first). Infinite when they are equal.
double Psnr(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int componentsPerPixel,
            unsigned components, bool deep = false);

// A world of `format` and the given size; fails the test when it cannot be
// made.
std::unique_ptr<media::GWorld> MakeWorld(std::uint32_t format, int width, int height);

// Prepares and draws one picture with `converter`; the result of whichever
// step failed, else of the draw. `drawnGamma` receives the reported level.
media::Result DrawPicture(media::video::PictureConverter& converter, const AVFrame& picture,
                          const media::video::DescribedColor& described, media::GWorld& world,
                          const media::Rect& rect, media::video::Orientation orientation = {},
                          std::int32_t* drawnGamma = nullptr);

// ffmpeg's 16-bit RGBA (rgba64be) as a 'b64a' world holds it: big-endian
// ARGB.
std::vector<std::uint8_t> Rgba64ToArgb64(std::vector<std::uint8_t> rgba);
// ffmpeg's 16-bit RGB (rgb48be) as a 'b64a' world holds it: big-endian
// ARGB, opaque.
std::vector<std::uint8_t> Rgb48ToArgb64(const std::vector<std::uint8_t>& rgb);

// The stored image description of the first video track, read by the
// engine.
std::vector<std::uint8_t> FirstVideoDescription(const std::string& path);

}  // namespace reelwick::drawingtest
