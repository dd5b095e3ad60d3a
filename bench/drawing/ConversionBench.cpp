// The cost of drawing one decoded 1920x1080 frame into an offscreen world:
// H.264 (8-bit 4:2:0) and ProRes 422 HQ (10-bit 4:2:2) into 32-bit and
// 'b64a' worlds. The frames are made with the ffmpeg command and decoded
// once with libavcodec; only the conversion is timed.
// conversion_vs_ffmpeg.py runs this beside ffmpeg's own conversion.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "media/graphics/GWorld.h"
#include "media/video/PictureColor.h"
#include "media/video/PictureConverter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

using FramePtr = std::unique_ptr<AVFrame, void (*)(AVFrame*)>;

// Stands for failure in FirstFrame. The deleter is a function pointer, so the empty pointer has to
// be given one too; FramePtr has no default constructor.
FramePtr NoFrame() {
  return FramePtr(nullptr, [](AVFrame* f) { av_frame_free(&f); });
}

// The first frame of a file made by ffmpeg with `codec`.
FramePtr FirstFrame(const std::string& name, const std::string& codec) {
  const auto folder = std::filesystem::temp_directory_path() / "reelwick-drawing-bench";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / name).string();
  // A file already there is reused by name alone, across runs as well, so a changed codec string
  // needs a new name to take effect. At 25 frames a second, 0.2 seconds makes 5 frames.
  if (!std::filesystem::exists(path)) {
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=1920x1080:r=25:d=0.2 " + codec +
                                " '" + path + "'";
    if (std::system(command.c_str()) != 0) return NoFrame();
  }
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return NoFrame();
  // Declared before the decoder context, so on every return the context is freed first and the
  // file closed after it.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> formatOwner(
      format, [](AVFormatContext* f) { avformat_close_input(&f); });
  avformat_find_stream_info(format, nullptr);
  const AVCodec* decoder = nullptr;
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream < 0) return NoFrame();
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(
      avcodec_alloc_context3(decoder), [](AVCodecContext* c) { avcodec_free_context(&c); });
  avcodec_parameters_to_context(context.get(), format->streams[stream]->codecpar);
  if (avcodec_open2(context.get(), decoder, nullptr) < 0) return NoFrame();
  FramePtr frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  AVPacket* packet = av_packet_alloc();
  // The decoder may take several packets before it gives a picture; a receive that yields none
  // just leads to the next packet. The loop ends at the first picture or at the end of the file.
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == stream) avcodec_send_packet(context.get(), packet);
    // Each read hands over a new reference, dropped here whether or not the packet was sent.
    av_packet_unref(packet);
    if (avcodec_receive_frame(context.get(), frame.get()) == 0) break;
  }
  av_packet_free(&packet);
  // A fresh frame has width 0 and keeps it when nothing was decoded.
  return frame->width > 0 ? std::move(frame) : NoFrame();
}

// Makes and decodes the frame before the loop, so neither counts in the time; each pass then draws
// the same picture into the same world.
void Convert(benchmark::State& state, const char* name, const char* codec, std::uint32_t worldFormat) {
  av_log_set_level(AV_LOG_QUIET);
  const FramePtr frame = FirstFrame(name, codec);
  if (!frame) {
    state.SkipWithError("the ffmpeg command could not make the frame");
    return;
  }
  std::unique_ptr<media::GWorld> world;
  // Height comes before width: a 1920x1080 frame gives 0, 0, 1080, 1920.
  const media::Rect bounds{0, 0, static_cast<std::int16_t>(frame->height), static_cast<std::int16_t>(frame->width)};
  media::GWorld::Make(worldFormat, bounds, world);
  media::video::PictureConverter converter;
  for (auto _ : state) {
    // Prepare is inside the loop, so its cost is part of every measured pass.
    converter.Prepare(*frame, {}, {bounds, {}}, *world);
    converter.Draw(*frame, *world, nullptr);
    benchmark::DoNotOptimize(world->Pixels()[0]);
  }
}

void H264ToArgb(benchmark::State& state) {
  Convert(state, "h264.mp4", "-c:v libx264 -pix_fmt yuv420p", media::k32ARGBPixelFormat);
}
void ProResToArgb(benchmark::State& state) {
  Convert(state, "prores.mov", "-c:v prores_ks -profile:v 3", media::k32ARGBPixelFormat);
}
// Shares prores.mov with ProResToArgb, so both worlds are measured from the same picture.
void ProResToB64a(benchmark::State& state) {
  Convert(state, "prores.mov", "-c:v prores_ks -profile:v 3", media::k64ARGBWorldFormat);
}
void H264ToB64a(benchmark::State& state) {
  Convert(state, "h264.mp4", "-c:v libx264 -pix_fmt yuv420p", media::k64ARGBWorldFormat);
}
// Wall-clock time, so work done on other threads would count as elapsed time too.
BENCHMARK(H264ToArgb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ProResToArgb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(H264ToB64a)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ProResToB64a)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
