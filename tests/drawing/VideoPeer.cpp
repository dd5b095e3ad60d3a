/*
 * Gives the drawing tests reference pictures and the means to compare with them. The references
 * come either from ffmpeg and ffprobe child processes, whose output is read through a pipe, or
 * from frames decoded in this process with libavformat and libavcodec. The other helpers make,
 * fill, draw into and flatten a GWorld, bring ffmpeg's 16-bit pixels into ARGB order, and score
 * two byte pictures. Failed commands, opens and comparisons come back as an empty container, false
 * or -1, so callers have to check the result before using it.
 */
#include "VideoPeer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <unistd.h>

#include "media/graphics/GWorld.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace reelwick::drawingtest {

namespace {

// The process id in the name keeps test programs that run at the same time out of each other's
// files.
struct Scratch {
  std::string path;
  Scratch() {
    path = (std::filesystem::temp_directory_path() / ("reelwick-drawing-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(path);
  }
  ~Scratch() {
    // The error_code overload reports a failed removal instead of throwing, and an exception
    // leaving a destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// Keeps the shell from splitting the text at spaces or expanding characters such as $. The text
// itself must hold no single quote, which would end the quoting early.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

std::string Fixture(const char* name) { return std::string(REELWICK_FIXTURES) + "/" + name; }

const std::vector<VideoFixture>& VideoFixtures() {
  // Built on the first call and kept until exit, so the returned reference stays valid for the
  // whole run.
  static const std::vector<VideoFixture> fixtures = {
      {"dv_ntsc.mov", "bt601", "tv"},
      {"dv_ntsc_wide.mov", "bt601", "tv"},
      {"dv_pal.mov", "bt601", "tv"},
      {"dv_pal_wide.mov", "bt601", "tv"},
      {"dv_ntsc_recorded.mov", "bt601", "tv"},
      {"dv50_ntsc.mov", "bt601", "tv"},
      {"dvcprohd_1080i50.mov", "bt709", "tv"},
      {"dvcprohd_1080i60.mov", "bt709", "tv"},
      {"dvcprohd_720p60.mov", "bt709", "tv"},
      {"uncompressed_2vuy_sd.mov", "bt601", "tv"},
      {"uncompressed_2vuy_hd.mov", "bt709", "tv"},
      {"v210_sd.mov", "bt601", "tv"},
      {"prores_hq.mov", "bt601", "tv"},
      {"prores_4444_alpha.mov", "bt601", "tv"},
      {"h264_bframes.mp4", "bt601", "tv"},
      {"h264_open_gop.mp4", "bt601", "tv"},
      {"h264_10bit.mov", "bt601", "tv"},
      {"h264_bt709_full.mp4", "bt709", "pc"},  // 'colr' nclx with the full-range bit
      {"mpeg4_bt709.mov", "bt709", "tv"},      // 'colr' nclc BT.709 on an SD picture
      {"mpeg4_gama28.mov", "bt601", "tv"},
      {"mobile.3gp", "bt601", "tv"},
      {"timecode_df.mov", "bt601", "tv"},
      {"chapters.mov", "bt601", "tv"},
      {"two_sound_tracks.mov", "bt601", "tv"},
      // RGB codecs: no matrix, alpha where they carry it.
      {"png_rgba.mov", "bt601", "tv"},
      {"png_gama18.mov", "bt601", "tv"},
      {"raw_rgb24.mov", "bt601", "tv"},
      {"raw_argb32.mov", "bt601", "tv"},
      // Written by GStreamer: 'colr' BT.601 on most, JPEG's full range.
      {"gstreamer/h264_qtmux.mov", "bt601", "tv"},
      {"gstreamer/h264_mp4mux.mp4", "bt601", "tv"},
      {"gstreamer/h264_3gppmux.3gp", "bt601", "tv"},
      {"gstreamer/jpeg_qtmux.mov", "bt601", "pc"},
      {"gstreamer/uyvy_qtmux.mov", "bt601", "tv"},
      {"gstreamer/v210_qtmux.mov", "bt601", "tv"},
      {"gstreamer/dv_qtmux.mov", "bt601", "tv"},
  };
  return fixtures;
}

std::string ScaleFilter(const std::string& matrix, const std::string& range, const std::string& after) {
  // The comma is added only along with a further filter, since a chain ending in a comma names an
  // empty filter. With bt601, tv and no `after`, the result is
  // scale=in_color_matrix=bt601:in_range=tv:flags=bicubic.
  return "scale=in_color_matrix=" + matrix + ":in_range=" + range + ":flags=bicubic" +
         (after.empty() ? "" : "," + after);
}

std::string ScratchDir() {
  // The folder is made on the first call, and the static's destructor removes it at normal exit.
  static Scratch scratch;
  return scratch.path;
}

bool RunShell(const std::string& command) { return std::system(command.c_str()) == 0; }

// The raw stream has no frame markers, so `frameBytes` alone decides where one picture ends. It
// must be the exact size for the picture's dimensions and `pixelFormat`, or later frames start at
// the wrong byte.
std::vector<std::vector<std::uint8_t>> FfmpegFrames(const std::string& path, const std::string& filter,
                                                    const std::string& pixelFormat, std::size_t frameBytes) {
  const std::string command = "ffmpeg -v error -nostdin -i " + Quoted(path) + " -map 0:v:0 -fps_mode passthrough" +
                              (filter.empty() ? "" : " -vf " + Quoted(filter)) + " -pix_fmt " + pixelFormat +
                              " -f rawvideo -";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::vector<std::uint8_t>> frames;
  // A zero size has to leave here: fread would return 0, equal to `frameBytes`, and the loop below
  // would never end.
  if (!pipe || frameBytes == 0) return frames;
  // One buffer is reused and copied into the list for each full read. A short read ends the loop,
  // so an incomplete last frame is dropped.
  std::vector<std::uint8_t> frame(frameBytes);
  while (std::fread(frame.data(), 1, frameBytes, pipe.get()) == frameBytes) frames.push_back(frame);
  // release() hands the pipe over so that it is closed once, here, where the exit status can be
  // seen. A failing ffmpeg discards even the frames already read.
  if (pclose(pipe.release()) != 0) frames.clear();
  return frames;
}

bool FfprobeSize(const std::string& path, int& width, int& height) {
  const std::string command = "ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 " +
                              Quoted(path);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  // Expects output such as 720,480. Both numbers must parse for success.
  return pipe && std::fscanf(pipe.get(), "%d,%d", &width, &height) == 2;
}

int FfprobeFrameCount(const std::string& path) {
  const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                              "stream=nb_read_frames -of csv=p=0 " + Quoted(path);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return -1;
  int count = -1;
  // Output that does not start with a number gives -1, the same answer as a pipe that could not be
  // opened.
  if (std::fscanf(pipe.get(), "%d", &count) != 1) count = -1;
  return count;
}

std::vector<Frame> DecodeAll(const std::string& path) {
  // The level is global to the process, so libav messages stay off after this call too.
  av_log_set_level(AV_LOG_QUIET);  // libswscale's notes on its conversions
  std::vector<Frame> frames;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return frames;
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> formatOwner(
      format, [](AVFormatContext* f) { avformat_close_input(&f); });
  if (avformat_find_stream_info(format, nullptr) < 0) return frames;
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || codec == nullptr) return frames;
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(
      avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
  // Carries over the stream's size, format and codec extradata, which some decoders need before
  // they are opened.
  avcodec_parameters_to_context(context.get(), format->streams[stream]->codecpar);
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return frames;
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  // One packet may yield no frame or several, so this takes frames until the decoder reports a
  // negative code, either for needing more input or for the end of the stream.
  auto receive = [&]() {
    for (;;) {
      // A new AVFrame each round, because the list keeps the previous one.
      Frame frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
      if (avcodec_receive_frame(context.get(), frame.get()) < 0) return;
      frames.push_back(std::move(frame));
    }
  };
  while (av_read_frame(format, packet.get()) >= 0) {
    if (packet->stream_index == stream) {
      avcodec_send_packet(context.get(), packet.get());
      receive();
    }
    // Packets of other streams hold a reference as well, so this runs for each packet read.
    av_packet_unref(packet.get());
  }
  // A null packet starts draining. Without it, frames the decoder still holds for reordering, as
  // with B-frames, would be missing from the end.
  avcodec_send_packet(context.get(), nullptr);
  receive();
  return frames;
}

std::vector<std::uint8_t> Packed(const media::GWorld& world) {
  const std::size_t rowLength = static_cast<std::size_t>(world.Width()) * media::GWorld::BytesPerPixel(world.PixelFormat());
  std::vector<std::uint8_t> out;
  out.reserve(rowLength * world.Height());
  for (std::int32_t y = 0; y < world.Height(); ++y) {
    // Rows start RowBytes apart, but only `rowLength` bytes of each are picture.
    const std::uint8_t* row = world.Pixels() + static_cast<std::size_t>(y) * world.RowBytes();
    out.insert(out.end(), row, row + rowLength);
  }
  return out;
}

void FillPattern(media::GWorld& world, std::uint8_t seed) {
  const std::size_t total = static_cast<std::size_t>(world.RowBytes()) * world.Height();
  // Wraps modulo 256: seed 250 gives 250, 1, 8. As 7 is odd, any 256 consecutive bytes are all
  // different.
  for (std::size_t i = 0; i < total; ++i) world.Pixels()[i] = static_cast<std::uint8_t>(seed + i * 7);
}

double Psnr(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int componentsPerPixel,
            unsigned components, bool deep) {
  // -1 cannot be mistaken for a score: the mean squared error is at most the peak squared, so a
  // real result is 0 or more.
  if (a.size() != b.size() || a.empty()) return -1;
  const int width = deep ? 2 : 1;
  const double peak = deep ? 65535.0 : 255.0;
  double sum = 0;
  std::size_t count = 0;
  const std::size_t values = a.size() / width;
  for (std::size_t i = 0; i < values; ++i) {
    // With four components and a mask of 0xE, values 0, 4, 8 and so on are skipped, which leaves
    // out alpha in ARGB.
    if (!(components & (1u << (i % componentsPerPixel)))) continue;
    const std::size_t at = i * width;
    // The high byte comes first: 0x12, 0x34 reads as 4660.
    const double va = deep ? (a[at] << 8 | a[at + 1]) : a[at];
    const double vb = deep ? (b[at] << 8 | b[at + 1]) : b[at];
    sum += (va - vb) * (va - vb);
    ++count;
  }
  if (count == 0) return -1;
  if (sum == 0) return std::numeric_limits<double>::infinity();
  // 8-bit pictures that differ by 1 in each compared value score 10 * log10(65025), about 48.1 dB.
  return 10.0 * std::log10(peak * peak / (sum / count));
}

std::unique_ptr<media::GWorld> MakeWorld(std::uint32_t format, int width, int height) {
  std::unique_ptr<media::GWorld> world;
  // The rectangle takes top, left, bottom, right, so height comes before width. Both must fit in
  // 16 signed bits.
  media::GWorld::Make(format, media::Rect{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)},
                      world);
  return world;
}

media::Result DrawPicture(media::video::PictureConverter& converter, const AVFrame& picture,
                          const media::video::DescribedColor& described, media::GWorld& world,
                          const media::Rect& rect, media::video::Orientation orientation, std::int32_t* drawnGamma) {
  // Draw runs only after a successful Prepare, with the same picture and world. If Prepare fails,
  // `drawnGamma` is not passed on to anything.
  const media::Result prepared = converter.Prepare(picture, described, {rect, orientation}, world);
  if (prepared != media::err::kNone) return prepared;
  return converter.Draw(picture, world, drawnGamma);
}

std::vector<std::uint8_t> Rgba64ToArgb64(std::vector<std::uint8_t> rgba) {
  // Each pixel's last component (alpha, two bytes) moves to its front.
  for (std::size_t at = 0; at + 8 <= rgba.size(); at += 8) {
    // Bytes R0 R1 G0 G1 B0 B1 A0 A1 become A0 A1 R0 R1 G0 G1 B0 B1, with the byte order inside
    // each component kept.
    std::rotate(rgba.begin() + at, rgba.begin() + at + 6, rgba.begin() + at + 8);
  }
  return rgba;
}

std::vector<std::uint8_t> Rgb48ToArgb64(const std::vector<std::uint8_t>& rgb) {
  std::vector<std::uint8_t> out;
  // Six bytes grow to eight per pixel, so 12 bytes in need 16 out.
  out.reserve(rgb.size() / 6 * 8);
  for (std::size_t at = 0; at + 6 <= rgb.size(); at += 6) {
    out.insert(out.end(), {0xFF, 0xFF});
    out.insert(out.end(), rgb.begin() + at, rgb.begin() + at + 6);
  }
  return out;
}

std::vector<std::uint8_t> FirstVideoDescription(const std::string& path) {
  std::unique_ptr<media::Movie> movie;
  if (media::OpenMovie(path, 0, movie) != media::err::kNone) return {};
  for (const auto& track : movie->tracks) {
    // A video track without descriptions is passed over and the search goes on to the next track.
    if (track->media.handlerType == media::FourCC("vide") && !track->media.descriptions.empty()) {
      return track->media.descriptions[0];
    }
  }
  return {};
}

}  // namespace reelwick::drawingtest
