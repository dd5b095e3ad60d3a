// reelwick sheet: a contact sheet of a file, to look at it at a glance. A
// grid of its frames as the host receives them, each labelled with its
// timecode and frame number, a header with what info says of it, and under
// the grid one waveform strip per sound channel, drawn from the sound the
// host pulls: the peak of each pixel column's samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "host/FrameBuffers.h"
#include "host/GuardBytes.h"
#include "host/TicksPerFrame.h"
#include "host/tool/FileFacts.h"
#include "host/tool/FrameOutput.h"
#include "host/tool/HostSound.h"
#include "host/tool/JsonOutput.h"
#include "host/tool/TimeAddress.h"
#include "host/tool/ToolSupport.h"
#include "platform/quillon/PathText.h"
#include "plugin/hostsdk/FrameRecords.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace reelwick::tool {
namespace {

constexpr const char* kCommand = "sheet";

// Declared ahead of the include because the glyph table there is read through these fields. left
// and top place the bitmap against the pen and the baseline; offset is where its width x height
// coverage bytes start, row after row.
struct FontGlyph {
  int left, top, width, height;
  unsigned offset;
};
#include "host/tool/SheetFont.inc"

constexpr int kLineHeight = kFontAscent + kFontDescent;
constexpr int kMargin = 8;
constexpr int kGap = 8;
constexpr int kStripHeight = 48;  // even: the bars grow from its middle row
// About this wide a cell, as many as fit.
constexpr int kCellWidthWanted = 240;
// Caps both ways of choosing frames: --frames is checked against it when parsed, --every while its
// list grows.
constexpr int kMaxCells = 500;

struct Colour {
  std::uint8_t r, g, b;
};
constexpr Colour kBackground{24, 24, 24};
constexpr Colour kText{235, 235, 235};
constexpr Colour kStripBackground{40, 40, 40};
constexpr Colour kBaseline{80, 80, 80};
constexpr Colour kPeak{90, 200, 120};

// The sheet's pixels, 8-bit RGB.
class Canvas {
 public:
  // The cast comes first so that the whole product is worked out in size_t and not in int.
  Canvas(int width, int height) : width_(width), height_(height), rgb_(static_cast<std::size_t>(width) * height * 3) {
    Fill(0, 0, width, height, kBackground);
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Does no range check, so y must be a row of the canvas. The pointer stays good for the canvas's
  // life, as rgb_ is never resized.
  std::uint8_t* Row(int y) { return rgb_.data() + static_cast<std::size_t>(y) * width_ * 3; }

  // Clips the rectangle to the canvas, so one that hangs over an edge is cut, and one with no
  // width or height draws nothing.
  void Fill(int x, int y, int w, int h, Colour c) {
    for (int row = std::max(0, y); row < std::min(height_, y + h); ++row) {
      for (int col = std::max(0, x); col < std::min(width_, x + w); ++col) Put(col, row, c);
    }
  }
  // Writes without a range check; Fill has clipped its coordinates before it calls this.
  void Put(int x, int y, Colour c) {
    std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 3;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  // `c` over what is there, by `cover` of 255.
  void Blend(int x, int y, Colour c, int cover) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || cover <= 0) return;
    std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 3;
    const std::uint8_t to[3] = {c.r, c.g, c.b};
    // Adding 127 rounds to the nearest value: 235 over 24 at cover 128 gives (24 * 127 + 235 * 128
    // + 127) / 255 = 130. A cover of 255 gives exactly the new colour.
    for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>((p[i] * (255 - cover) + to[i] * cover + 127) / 255);
  }
  // One line of text with its baseline at `baseline`, cut at `right`.
  void Text(int x, int baseline, const std::string& text, int right) {
    int pen = x;
    for (unsigned char ch : text) {
      // Stops before a character whose full advance would pass the right edge, so text is cut
      // between characters and never through one.
      if (pen + kFontAdvance > right) break;
      // The table starts at the space, so codes 32 to 126 map to entries 0 to 94. Any other byte
      // is drawn as '?', entry 31; a UTF-8 character of two bytes therefore shows as two question
      // marks.
      const FontGlyph& glyph = kFontGlyphs[(ch >= 32 && ch < 127 ? ch : '?') - 32];
      for (int gy = 0; gy < glyph.height; ++gy) {
        for (int gx = 0; gx < glyph.width; ++gx) {
          Blend(pen + glyph.left + gx, baseline - glyph.top + gy, kText,
                kFontCoverage[glyph.offset + static_cast<unsigned>(gy * glyph.width + gx)]);
        }
      }
      pen += kFontAdvance;
    }
  }
  // Wraps the canvas's own pixels for the encoder without copying them. The frame belongs to the
  // canvas and must not be used after it; a second call replaces the frame returned by the first.
  AVFrame* Frame() {
    frame_.reset(av_frame_alloc());
    frame_->width = width_;
    frame_->height = height_;
    frame_->format = AV_PIX_FMT_RGB24;
    frame_->data[0] = rgb_.data();
    frame_->linesize[0] = width_ * 3;
    return frame_.get();
  }
  // The frame merely borrows rgb_'s memory. The destructor's body runs before the members are
  // destroyed, so the pointer is gone by the time the frame is freed.
  ~Canvas() {
    if (frame_) frame_->data[0] = nullptr;
  }

 private:
  int width_, height_;
  std::vector<std::uint8_t> rgb_;
  PicturePtr frame_;
};

// Lets a unique_ptr free the scaler on each way out of PlacePicture.
struct SwsFree {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// The picture scaled into the canvas at (x, y), w x h, its alpha left out
// as a PNG reader converting to RGB leaves it.
bool PlacePicture(const AVFrame& picture, Canvas& canvas, int x, int y, int w, int h) {
  std::unique_ptr<SwsContext, SwsFree> scale(sws_getContext(picture.width, picture.height,
                                                            static_cast<AVPixelFormat>(picture.format), w, h,
                                                            AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scale) return false;
  // The scaler writes straight into the canvas. It starts at the cell's top left pixel and steps
  // by a full canvas row, so the neighbouring cells stay untouched: at x = 8 in a sheet 1280 wide
  // it starts 24 bytes into the row and steps 3840. Nothing clips here, so the cell must lie
  // wholly inside the canvas.
  std::uint8_t* planes[4] = {canvas.Row(y) + static_cast<std::size_t>(x) * 3, nullptr, nullptr, nullptr};
  int strides[4] = {canvas.Width() * 3, 0, 0, 0};
  // sws_scale returns the number of rows it wrote, so a short or negative answer counts as a
  // failure.
  return sws_scale(scale.get(), picture.data, picture.linesize, 0, picture.height, planes, strides) == h;
}

// The first format the plug-in offers for the described file.
std::uint32_t FirstOfferedFormat(refhost::HostSession& session, void* object) {
  host::PixelFormatRecord record{};
  record.object = object;
  // The index of the wanted format, 0, travels in the pointer-sized parameter. A refusal is
  // returned as format 0, which Sheet treats as no format offered.
  if (session.Call(sel::SelGetIndPixelFormat, reinterpret_cast<void*>(std::intptr_t{0}), &record) != 0) return 0;
  return record.pixelFormat;
}

// The frame at `ticks` as the host receives it; null with `result` set
// when the plug-in stored none.
std::shared_ptr<refhost::FrameBuffer> TakeFrame(refhost::HostSession& session, void* object, std::int64_t ticks,
                                                std::uint32_t format, std::int32_t& result) {
  host::FrameFormatEntry entry{};
  entry.pixelFormat = format;
  host::FrameRequestRecord request{};
  request.object = object;
  request.time = ticks;
  request.formats = &entry;
  request.formatCount = 1;
  host::VPixHandle frame = nullptr;
  // The plug-in hands its frame back through this pointer, so the local handle must stay in scope
  // until the call returns.
  request.frame = &frame;
  result = session.Call(sel::SelGetFrame, nullptr, &request);
  if (result != 0) return nullptr;
  refhost::FrameBuffers& buffers = refhost::FrameBuffers::Instance();
  // The buffer is looked up before its handle is released; the shared pointer then keeps the
  // picture alive for the caller.
  std::shared_ptr<refhost::FrameBuffer> picture = buffers.Find(frame);
  buffers.Release(frame);
  return picture;
}

// The peak of each column's samples, per channel in WAV's order, over the
// whole sound as the host pulls it from its start.
bool SoundPeaks(refhost::HostSession& session, const DescribedFile& file, bool multipleSequences, int columns,
                bool quiet, std::vector<std::vector<float>>& peaks, std::int64_t& samples, bool& fiveOne,
                std::string& message) {
  const host::FileInfoRecord& info = file.Info();
  // The record is packed: its fields are read into values, never bound to.
  const std::int32_t described = info.channels;
  // A negative count becomes 0 and a huge one 64, which bounds the buffers allocated below. Sheet
  // clamps the same way, so its channel numbers fit the peaks made here.
  const auto channels = static_cast<std::uint32_t>(std::clamp(described, 0, 64));
  samples = info.audioFrames;
  // Sized before the early return below, so a sound without samples still gives Sheet a full row
  // of zeros for each channel to draw.
  peaks.assign(channels, std::vector<float>(static_cast<std::size_t>(columns), 0.0f));
  fiveOne = ReachesHostAsFiveOne(session, file.Path(), channels, multipleSequences);
  if (channels == 0 || samples <= 0) return true;
  constexpr std::uint32_t kPiece = 16384;
  // One guarded buffer of kPiece samples a channel, as the host hands them.
  std::vector<std::unique_ptr<refhost::Guarded<float>>> buffers;
  // Holds the buffers' addresses for the request. Each buffer sits behind its own unique_ptr, so
  // growing the vector does not move the buffers already made.
  std::vector<float*> pointers(channels);
  for (std::uint32_t c = 0; c < channels; ++c) {
    buffers.push_back(std::make_unique<refhost::Guarded<float>>("channel " + std::to_string(c) + "'s audio buffer",
                                                                static_cast<std::size_t>(kPiece)));
    pointers[c] = buffers.back()->Get();
  }
  host::AudioRequestRecord request{};
  request.buffers = pointers.data();
  request.object = file.Object();
  // The pulls below set a size but no position, so the sound has to be put back to its start
  // before the first one.
  session.Call(sel::SelResetAudio, nullptr, &request);
  ProgressLine progress("samples", samples, quiet);
  std::int64_t done = 0;
  while (done < samples) {
    // The last piece is shorter, so no more is asked for than the file has: 40000 samples are
    // pulled as 16384, 16384 and 7232.
    const auto size = static_cast<std::uint32_t>(std::min<std::int64_t>(kPiece, samples - done));
    request.size = size;
    const std::int32_t result = session.Call(sel::SelGetNextAudio, nullptr, &request);
    if (result != 0) {
      message = "reading the sound failed at sample " + std::to_string(done) + " " + DescribeCode(result);
      return false;
    }
    for (std::uint32_t c = 0; c < channels; ++c) {
      // c counts channels in the order they are shown, while the buffers are in the host's order.
      // The mapping keeps each peak row in step with the name Sheet gives it.
      const float* from = buffers[HostChannelFor(fiveOne, c)]->Get();
      std::vector<float>& column = peaks[c];
      for (std::uint32_t i = 0; i < size; ++i) {
        // Column k holds samples [k S / W, (k + 1) S / W).
        const std::int64_t sample = done + i;
        // A sample number is always below the total, so k stays below columns: of 48000 samples
        // over 1264 columns, the last, 47999, falls in column 1263. With fewer samples than
        // columns some columns get none and keep 0; 4 samples over 8 columns fill 0, 2, 4 and 6.
        const auto k = static_cast<std::size_t>(sample * columns / samples);
        // The absolute value lets a negative swing count as much as a positive one. A NaN sample
        // compares as not greater and leaves the peak as it was.
        column[k] = std::max(column[k], std::fabs(from[i]));
      }
    }
    done += size;
    progress.Update(done);
  }
  return true;
}

// Checks the options before the plug-in is started, then describes the file, picks the frames,
// fixes the whole layout, and draws cells and strips into one canvas. The PNG is written last, so
// a frame or sound that fails on the way ends the command before any output is written.
int Sheet(const CommandLine& line) {
  const HostOptions& options = line.host;
  const std::string& file = line.file;
  const std::string& output = *line.Value("-o");
  // For these three options an absent one and an empty value both become an empty string, which
  // leaves the default in force.
  const std::string framesText = line.Value("--frames") != nullptr ? *line.Value("--frames") : "";
  const std::string everyText = line.Value("--every") != nullptr ? *line.Value("--every") : "";
  const std::string widthText = line.Value("--width") != nullptr ? *line.Value("--width") : "";
  const bool json = line.Has("--json"), quiet = line.Has("-q");
  if (json && output == "-") {
    return Fail(kCommand, "--json and -o - would both write to standard output; name a file for the sheet",
                kExitUsage);
  }
  std::int64_t wanted = 12, width = 1280;
  std::string message;
  // No file is open yet, so the parser is given a default clock; the values it reads here are
  // plain counts.
  FrameClock counted;
  if (!framesText.empty() &&
      (!ParseFramePosition("--frames", framesText, PositionForm::kFrame, counted, true, wanted, message) ||
       wanted < 1 || wanted > kMaxCells)) {
    return Fail(kCommand, "--frames takes a count from 1 to " + std::to_string(kMaxCells) + ", not \"" + framesText + "\"",
                kExitUsage);
  }
  if (!widthText.empty() &&
      (!ParseFramePosition("--width", widthText, PositionForm::kFrame, counted, true, width, message) || width < 160 ||
       width > 8192)) {
    return Fail(kCommand, "--width takes pixels from 160 to 8192, not \"" + widthText + "\"", kExitUsage);
  }
  // The step is kept as a fraction, so a time such as 2.5 seconds needs no floating-point
  // rounding.
  std::int64_t everyNumerator = 0, everyDenominator = 1;
  if (!everyText.empty()) {
    std::string seconds = everyText;
    if (!seconds.empty() && seconds.back() == 's') seconds.pop_back();
    // A step of 0 has to be refused: the loop that lists the frames would ask for the same moment
    // each time and never reach the end of the file.
    if (!ParseSeconds(seconds, everyNumerator, everyDenominator) || everyNumerator == 0) {
      return Fail(kCommand, "--every takes a time in seconds above 0 (such as 2.5), not \"" + everyText + "\"",
                  kExitUsage);
    }
  }

  ApplyHostOptions(options);
  refhost::HostSession session;
  if (!StartPlugin(session, kCommand)) return kExitFailed;
  // Declared after the session, so on each return below it is destroyed before the session it was
  // built on.
  DescribedFile described(session, AbsolutePath(file));
  if (described.Object() == nullptr) return FailOpen(kCommand, file, described.OpenResult());
  const std::int32_t describeResult = described.DescribeResult();
  // Codes 18 and 19 go on as 0 does. The code is kept in the answers, and the picture and sound
  // flags decide what is drawn.
  if (describeResult != 0 && describeResult != 18 && describeResult != 19) {
    return Fail(kCommand, "cannot describe " + file + " " + DescribeCode(describeResult));
  }
  const host::FileInfoRecord& info = described.Info();
  HostAnswers answers;
  answers.info = info;
  answers.describeResult = describeResult;
  AskHost(session, described.Object(), described.Path(), answers);
  const FileFacts facts = GatherFacts(file, answers);
  const FrameClock& clock = facts.clock;

  // Which frames: N spread evenly from the first, or one every so often.
  std::vector<std::int64_t> indices;
  if (info.hasPicture) {
    // At least 1, so a picture whose clock counts no frames still gets a cell for frame 0.
    const std::int64_t total = std::max<std::int64_t>(clock.frames, 1);
    if (!everyText.empty()) {
      if (clock.rateScale <= 0) return Fail(kCommand, file + " has no frame rate to take a frame --every so often", kExitUsage);
      for (std::int64_t k = 0;; ++k) {
        // Each time is worked out afresh from k instead of adding to the last frame, so rounding
        // cannot build up. At 25 frames a second, --every 2 gives frames 0, 50, 100 and so on.
        const std::int64_t frame = FrameAtSeconds(k * everyNumerator, everyDenominator, clock.rateScale,
                                                  clock.frameDuration);
        if (frame >= total) break;
        // A step shorter than a frame lands on the same frame several times in a row; it is listed
        // once.
        if (indices.empty() || indices.back() != frame) indices.push_back(frame);
        // Tested after the push, so a list of exactly 500 frames passes and the 501st ends the
        // command.
        if (indices.size() > static_cast<std::size_t>(kMaxCells)) {
          return Fail(kCommand, "--every " + everyText + " asks for more than " + std::to_string(kMaxCells) +
                                    " frames of " + file + "; take a longer time",
                      kExitUsage);
        }
      }
    } else {
      // Capping the count at the total means no frame is taken twice. Twelve of 100 frames are 0,
      // 8, 16, 25, 33 and so on up to 91: each is the start of its share, so the last frame of the
      // file need not appear.
      const std::int64_t count = std::min(wanted, total);
      for (std::int64_t i = 0; i < count; ++i) indices.push_back(i * total / count);
    }
  }

  // The layout: the header, the grid of cells with a label line under
  // each, then the strips with a label line above each.
  const int sheetWidth = static_cast<int>(width);
  const int inner = sheetWidth - 2 * kMargin;
  // n cells need n - 1 gaps, so one gap is added to the width before dividing by cell plus gap. At
  // 1280 wide the inner width is 1264, and 1272 / 248 gives 5 columns. A sheet 160 wide would give
  // 0, hence the lower bound of 1.
  const int columns = std::max(1, (inner + kGap) / (kCellWidthWanted + kGap));
  // The cells share what the gaps leave: (1264 - 4 * 8) / 5 = 246 pixels, with the remainder left
  // blank at the right.
  const int cellWidth = std::max(1, (inner - (columns - 1) * kGap) / columns);
  int cellHeight = 0;
  if (!indices.empty()) {
    // The frames as shown: their pixel aspect applied.
    // (The record is packed: its fields are read into values.)
    const std::uint32_t across = info.pixelAspectNum, down = info.pixelAspectDen;
    // A pixel aspect term of 0 is taken as 1. A 1440x1080 picture with 4:3 pixels has an aspect of
    // 5760 / 3240, about 1.78, so a cell 246 wide becomes 138 high.
    const double aspect = static_cast<double>(info.width) * std::max<std::uint32_t>(across, 1) /
                          (static_cast<double>(info.height) * std::max<std::uint32_t>(down, 1));
    cellHeight = std::max(1, static_cast<int>(std::lround(cellWidth / aspect)));
  }
  // Rounds up so that a part-filled row gets its space: 12 frames in 5 columns take 3 rows. No
  // frames take none, and the strips then start where the grid would.
  const int rows = static_cast<int>((indices.size() + static_cast<std::size_t>(columns) - 1) / columns);
  const std::int32_t describedChannels = info.channels;
  const std::int32_t channels = info.hasSound ? std::clamp(describedChannels, 0, 64) : 0;
  const int headerHeight = 2 * kLineHeight;
  const int gridTop = kMargin + headerHeight + kGap;
  const int rowHeight = cellHeight + kLineHeight + kGap;
  const int stripsTop = gridTop + rows * rowHeight;
  const int stripBlock = kLineHeight + kStripHeight + kGap;
  // Each grid row and strip block ends with a gap, but the last is followed by the bottom margin,
  // so one gap comes off. With neither picture nor sound there is none to take off, and the sheet
  // is just the header.
  const int sheetHeight = stripsTop + channels * stripBlock + kMargin - (channels > 0 || rows > 0 ? kGap : 0);
  Canvas canvas(sheetWidth, std::max(sheetHeight, gridTop + kMargin));

  // The file's own name: where it lies says nothing about what it holds.
  const std::string name = quillon::utility::Utf8OfPath(quillon::utility::PathFromUtf8(file).filename());
  canvas.Text(kMargin, kMargin + kFontAscent, name, sheetWidth - kMargin);
  canvas.Text(kMargin, kMargin + kLineHeight + kFontAscent, SummaryLine(facts), sheetWidth - kMargin);

  // Filled in while the sheet is drawn, from the same coordinates, so --json reports where things
  // really were placed. Without that option it is built but not printed.
  Json layout;
  layout["output"] = output;
  layout["width"] = canvas.Width();
  layout["height"] = canvas.Height();
  layout["cells"] = Json::array();
  layout["strips"] = Json::array();

  if (!indices.empty()) {
    const std::uint32_t format = FirstOfferedFormat(session, described.Object());
    if (format == 0) return Fail(kCommand, "the plug-in offers no pixel format for " + file);
    // Stays 0 when the clock has no rate; the frame requests then ask for time 0.
    std::int64_t ticksPerFrame = 0;
    if (clock.rateScale > 0 && refhost::TicksPerFrame(static_cast<std::int32_t>(clock.rateScale),
                                                      static_cast<std::int32_t>(clock.frameDuration),
                                                      &ticksPerFrame) != 0) {
      return Fail(kCommand, "the file's frame rate has no host frame time");
    }
    ProgressLine progress("frames", static_cast<std::int64_t>(indices.size()), quiet);
    for (std::size_t n = 0; n < indices.size(); ++n) {
      const std::int64_t index = indices[n];
      // Cells fill from left to right, then downwards. In 5 columns of 246 pixels, cell 7 is in
      // column 2 of row 1, at x = 8 + 2 * 254 = 516.
      const int x = kMargin + static_cast<int>(n % static_cast<std::size_t>(columns)) * (cellWidth + kGap);
      const int y = gridTop + static_cast<int>(n / static_cast<std::size_t>(columns)) * rowHeight;
      std::int32_t result = 0;
      const std::shared_ptr<refhost::FrameBuffer> frame =
          TakeFrame(session, described.Object(), index * ticksPerFrame, format, result);
      if (!frame) return Fail(kCommand, file + ": no frame " + std::to_string(index) + " " + DescribeCode(result));
      const PicturePtr picture = FramePicture(*frame, message);
      if (!picture) return Fail(kCommand, file + ": frame " + std::to_string(index) + ": " + message);
      if (!PlacePicture(*picture, canvas, x, y, cellWidth, cellHeight)) {
        return Fail(kCommand, file + ": frame " + std::to_string(index) + " could not be scaled");
      }
      // The timecode counts on from the file's start label, while the number after # counts from
      // 0: with a start label of 90000, frame 50 gets the timecode of 90050 and the number #50.
      const std::string timecode = TimecodeText(clock.startLabel + index, clock.counting);
      const std::string label = timecode + "  #" + std::to_string(index);
      canvas.Text(x, y + cellHeight + kFontAscent, label, x + cellWidth);
      layout["cells"].push_back({{"frame", index}, {"timecode", timecode}, {"label", label}, {"x", x}, {"y", y},
                                 {"width", cellWidth}, {"height", cellHeight}});
      progress.Update(static_cast<std::int64_t>(n + 1));
    }
  }

  if (channels > 0) {
    std::vector<std::vector<float>> peaks;
    std::int64_t samples = 0;
    bool fiveOne = false;
    // Asks for inner columns, one for each pixel across a strip, which the drawing loop below
    // relies on when it indexes the peaks.
    if (!SoundPeaks(session, described, options.multipleSequences, inner, quiet, peaks, samples, fiveOne, message)) {
      return Fail(kCommand, file + ": " + message);
    }
    // The channels in the order audio writes them: a 5.1 mix in WAV's,
    // anything else as stored.
    std::vector<std::string> names = facts.sound.channelLabels;
    if (fiveOne) names = {"L", "R", "C", "LFE", "Ls", "Rs"};
    // Names are used only when there is one for each channel. Otherwise they are all dropped,
    // which keeps the lookup below in range and leaves plain channel numbers.
    if (static_cast<std::int32_t>(names.size()) != channels) names.clear();
    for (std::int32_t c = 0; c < channels; ++c) {
      const int labelTop = stripsTop + c * stripBlock;
      const int top = labelTop + kLineHeight;
      std::string label = "channel " + std::to_string(c + 1);
      if (!names.empty()) label += " (" + names[static_cast<std::size_t>(c)] + ")";
      canvas.Text(kMargin, labelTop + kFontAscent, label, sheetWidth - kMargin);
      canvas.Fill(kMargin, top, inner, kStripHeight, kStripBackground);
      // The middle line is drawn before the bars, so it stays visible in the columns where the
      // sound is silent.
      canvas.Fill(kMargin, top + kStripHeight / 2, inner, 1, kBaseline);
      for (int k = 0; k < inner; ++k) {
        // A bar as high above the middle as below, half the strip at full scale.
        const int half = std::min(kStripHeight / 2, static_cast<int>(std::lround(
                                                        std::min(1.0f, peaks[static_cast<std::size_t>(c)]
                                                                               [static_cast<std::size_t>(k)]) *
                                                        (kStripHeight / 2))));
        // A peak of 0.5 gives a half of 12 and a bar 24 rows high around the middle; 1.0 or more
        // fills all 48 rows. A peak below 1/48 rounds to 0 and draws nothing.
        canvas.Fill(kMargin + k, top + kStripHeight / 2 - half, 1, 2 * half, kPeak);
      }
      // y is the top of the strip itself, not of its label, and samples is the length of the whole
      // sound, the same for each strip.
      layout["strips"].push_back({{"channel", c + 1}, {"label", label}, {"x", kMargin}, {"y", top}, {"width", inner},
                                  {"height", kStripHeight}, {"samples", samples}});
    }
  }

  std::vector<std::uint8_t> png;
  // The picture is encoded in memory first, so an encoding failure leaves the output untouched. A
  // failed write has its own exit code.
  if (!EncodePng(*canvas.Frame(), png, message)) return Fail(kCommand, message);
  if (!WriteOutput(output, png, message)) return Fail(kCommand, message, kExitFile);
  // With -o - the picture has taken standard output, so the plain line goes to standard error
  // instead. The JSON needs no such choice, as that pairing was refused at the start.
  if (json) {
    PrintJson(layout);
  } else {
    (output == "-" ? std::cerr : std::cout)
        << (output == "-" ? "standard output" : output) << ": " << canvas.Width() << "x" << canvas.Height() << ", "
        << indices.size() << " frame" << (indices.size() == 1 ? "" : "s") << " in " << columns << " column"
        << (columns == 1 ? "" : "s") << ", " << channels << " sound strip" << (channels == 1 ? "" : "s") << "\n";
  }
  return 0;
}

// Unlike the commands that take several files, this one sets no .most, and Sheet reads the single
// line.file. If --frames and --every both reached Sheet, --every would decide the frames, though
// --frames would still be checked for its range.
const CommandRegistrar kRegistrar(
    {.name = "sheet",
     .arguments = "FILE",
     .missing = "needs a file",
     .summary = "a contact sheet: frames in a grid labelled with timecode and frame number, a header from info, and "
                "a waveform strip per sound channel",
     .options = {{"-o", "OUT.png", "the PNG picture to write, or - for standard output", "", true},
                 {"--frames", "N", "how many frames, spread evenly from the first (12 by default, at most 500)",
                  "choice"},
                 {"--every", "SECONDS", "a frame every so many seconds from the start instead", "choice"},
                 {"--width", "W", "the sheet's width in pixels, from 160 to 8192 (1280 by default)"},
                 {"--json", "", "say where each cell and strip lies, as JSON, instead of a line"},
                 {"-q", "", "no progress line"}},
     .hostOptions = true,
     .details = "Each cell is the picture frame writes, scaled to the cell with its pixel aspect applied, labelled "
                "with its timecode and number. Under the grid each sound channel, in the order audio writes them, "
                "has a strip W pixels wide whose column k is as high above and below its middle as the peak of "
                "samples k S / W to (k + 1) S / W of the S the host pulls; full scale fills the strip.",
     .examples = {{"sheet clip.mov -o sheet.png", "twelve frames, the summary and the two channels' waveforms"},
                  {"sheet clip.mov --every 0.5 --width 800 -o sheet.png", "a frame every half second, 800 "
                                                                          "pixels wide"}},
     .run = &Sheet});

}  // namespace
}  // namespace reelwick::tool
