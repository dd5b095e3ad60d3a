#include "plugin/video/FrameImport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/pixmill/Pixmill.h"
#include "platform/tessel/CriticalSection.h"
#include "platform/vlt/Application.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/hostsdk/Suites.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/Graphics.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"
#include "plugin/dv/DVCodec.h"
#include "plugin/video/CodecSets.h"
#include "plugin/video/Gamma.h"
#include "plugin/video/PixelFormats.h"
#include "plugin/video/SharedPort.h"
#include "plugin/video/StoredRows.h"

namespace reelwick {

namespace {

constexpr std::uint16_t kSingleTaskVersion = 0x0716;
constexpr std::int32_t kBestQuality = 1;
constexpr std::uint32_t kDeepWorldFormat = qt::FourCC("b64a");

// A host frame until it is handed to the host: released on every path that
// does not store it.
class HostFrame {
 public:
  explicit HostFrame(const Reelwick& object)
      : creator_(static_cast<const host::VPixCreator2Suite*>(object.vpixCreator2Suite)),
        vpix_(static_cast<const host::VPixSuite*>(object.vpixSuite)) {}
  HostFrame(const HostFrame&) = delete;
  HostFrame& operator=(const HostFrame&) = delete;
  ~HostFrame() {
    if (frame_ != nullptr && vpix_ != nullptr && vpix_->releaseFrame != nullptr) vpix_->releaseFrame(frame_);
  }

  // A frame of `format` at the picture's size and pixel aspect (a side of
  // 0 counts as 1). False without the suites or when the host refuses.
  bool Create(const Reelwick& object, std::uint32_t format) {
    if (creator_ == nullptr || creator_->createFrame == nullptr || vpix_ == nullptr) return false;
    const std::uint32_t num = object.pixelAspectNum != 0 ? object.pixelAspectNum : 1;
    const std::uint32_t den = object.pixelAspectDen != 0 ? object.pixelAspectDen : 1;
    host::VPixHandle made = nullptr;
    if (creator_->createFrame(&made, host::kVPixAccessWrite, format, object.width, object.height, 0, 0, num, den) !=
        0) {
      return false;
    }
    frame_ = made;
    return frame_ != nullptr;
  }

  // The first pixel byte and the bytes per row; false when the host gives
  // no address.
  bool Pixels(std::int32_t access, char** pixels, std::int32_t* rowBytes) const {
    *pixels = nullptr;
    *rowBytes = 0;
    if (vpix_->getPixels == nullptr || vpix_->getRowBytes == nullptr) return false;
    vpix_->getPixels(frame_, access, pixels);
    vpix_->getRowBytes(frame_, rowBytes);
    return *pixels != nullptr;
  }

  // Hands the frame to the host through the request's slot.
  void Store(const host::FrameRequestRecord& request) {
    *request.frame = frame_;
    frame_ = nullptr;
  }

 private:
  const host::VPixCreator2Suite* creator_;
  const host::VPixSuite* vpix_;
  host::VPixHandle frame_ = nullptr;
};

// Bytes a stored row of a 4:2:2 layout holds, for the check that a sample
// really has the rows it is copied as.
std::int64_t StoredRowBytes(std::int32_t code, std::int32_t width) {
  switch (code) {
    case kPX_UYVY_422_8u_601:
    case kPX_UYVY_422_8u_709:
      return (static_cast<std::int64_t>(width) + 1) / 2 * 4;
    case kPX_V210_422_10u_601:
    case kPX_V210_422_10u_709:
      return (static_cast<std::int64_t>(width) + 47) / 48 * 128;
    default:
      return 0;
  }
}

bool IsStoredDVCode(std::int32_t code) {
  switch (code) {
    case kPX_DV25_NTSC:
    case kPX_DV25_PAL:
    case kPX_DV50_NTSC:
    case kPX_DV50_PAL:
    case kPX_DVHD_1080i60:
    case kPX_DVHD_1080i50:
    case kPX_DVHD_720p60:
    case kPX_DVHD_720p50:
      return true;
    default:
      return false;
  }
}

// 'raw ' RGB samples into a bottom-up host BGRA frame.
bool CopyRawSample(const Reelwick& object, const std::uint8_t* sample, std::int32_t sourceRowBytes, char* pixels,
                   std::int32_t rowBytes, bool wantDeep) {
  const std::int32_t width = object.width;
  const std::int32_t height = object.height;
  char* top = pixels + static_cast<std::ptrdiff_t>(height - 1) * rowBytes;
  const std::int32_t up = -rowBytes;
  if (object.depth == 32) {
    if (sourceRowBytes < static_cast<std::int64_t>(width) * 4) return false;
    PX_Convert(sample, sourceRowBytes, kPX_ARGB_4444_8u, top, up, wantDeep ? kPX_BGRA_4444_16u : kPX_BGRA_4444_8u,
               width, height, kBestQuality);
  } else if (object.depth == 24) {
    if (sourceRowBytes < static_cast<std::int64_t>(width) * 3) return false;
    if (!wantDeep) {
      PX_ConvertRGB_444_8uToBGRA_4444_8u(sample, sourceRowBytes, top, up, width, height);
    } else {
      for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = sample + static_cast<std::ptrdiff_t>(y) * sourceRowBytes;
        char* out = top + static_cast<std::ptrdiff_t>(y) * up;
        for (std::int32_t x = 0; x < width; ++x, in += 3) {
          const std::uint16_t pixel[4] = {static_cast<std::uint16_t>(in[2] * 32768u / 255u),
                                          static_cast<std::uint16_t>(in[1] * 32768u / 255u),
                                          static_cast<std::uint16_t>(in[0] * 32768u / 255u), 32768};
          std::memcpy(out + static_cast<std::ptrdiff_t>(x) * 8, pixel, sizeof pixel);
        }
      }
    }
  }
  // Other depths leave the frame as it was made.
  return true;
}

// The format the drawn picture is delivered in. The engine's world can only
// become BGRA (8 or 16 bits), so a host that named another layout first
// gets the BGRA frame the importer offers: filling a 'uyvy' or DV buffer
// with four bytes a pixel would write past its end.
std::uint32_t RenderedFormat(const host::FrameRequestRecord& request, std::int32_t formatIndex, bool wantDeep) {
  const std::uint32_t asked = request.formats[formatIndex].pixelFormat;
  if (wantDeep) return asked == pixfmt::kBGRA16 ? asked : pixfmt::kBGRA16;
  return pixfmt::kBGRA;
}

}  // namespace

std::int32_t PassThroughFrame(Reelwick& object, const host::FrameRequestRecord& request, qt::TimeValue movieTime,
                              qt::Track track, qt::Media media, bool wantDeep) {
  qt::TimeValue mediaTime = qt::TrackTimeToMediaTime(movieTime, track);
  const std::int32_t sampleCount = qt::GetMediaSampleCount(media);
  qt::TimeValue start = -1;
  if (sampleCount == 1) {
    qt::SampleNumToMediaTime(media, 1, &start, nullptr);
    mediaTime = start;
  } else {
    qt::SampleNumToMediaTime(media, sampleCount, &start, nullptr);
    if (mediaTime < 0 || mediaTime > start) mediaTime = start;
  }

  qt::HandleHolder data(qt::NewHandle(0));
  qt::HandleHolder description(qt::NewHandle(0));
  if (data.handle == nullptr || description.handle == nullptr) return rc::frame::kPassThroughFailed;
  std::int32_t size = 0;
  if (qt::GetMediaSample(media, data.handle, 0, &size, mediaTime, nullptr, nullptr, description.handle, nullptr, 0,
                         nullptr, nullptr) != qt::noErr) {
    return rc::frame::kPassThroughFailed;
  }
  if (object.height <= 0 || object.width <= 0 || size <= 0 || qt::GetHandleSize(data.handle) < size) {
    return rc::frame::kPassThroughFailed;
  }

  const std::uint32_t format = request.formats[0].pixelFormat;
  HostFrame frame(object);
  if (!frame.Create(object, format)) return rc::frame::kPassThroughFailed;
  char* pixels = nullptr;
  std::int32_t rowBytes = 0;
  if (!frame.Pixels(host::kVPixAccessStored, &pixels, &rowBytes)) return rc::frame::kPassThroughFailed;
  const auto* sample = reinterpret_cast<const std::uint8_t*>(*data.handle);
  const std::int32_t sourceRowBytes = size / object.height;

  if (object.depthKey.codec == static_cast<std::int32_t>(qt::FourCC("raw "))) {
    if (!CopyRawSample(object, sample, sourceRowBytes, pixels, rowBytes, wantDeep)) {
      return rc::frame::kPassThroughFailed;
    }
  } else {
    const std::int32_t code = RendererFormatCode(format);
    const std::int32_t frameBytes = PX_PixelFormatSize(code, object.width, object.height);
    if (IsStoredDVCode(code)) {
      // A stored DV frame is one block: it is copied whole, and one that is
      // not exactly a frame of the host's format (cut short, or of another
      // DV system) is not handed over as one.
      if (size != frameBytes || !BeginsDVFrame(sample, static_cast<std::size_t>(size))) {
        return rc::frame::kPassThroughFailed;
      }
      PX_CopyMemory(pixels, sample, static_cast<std::size_t>(size));
    } else {
      // Rows of a 4:2:2 sample must hold a whole picture row each, and the
      // sample nothing but the picture's rows: one of another size (cut,
      // or a picture of another size) is not handed over as this one.
      const std::int64_t needed = StoredRowBytes(code, object.width);
      if (needed > 0 && sourceRowBytes < needed) return rc::frame::kPassThroughFailed;
      if (needed > 0 && !StoredRowsFit(static_cast<std::uint32_t>(object.depthKey.codec), object.width,
                                       object.height, size)) {
        return rc::frame::kPassThroughFailed;
      }
      const std::int32_t stride = rowBytes != 0 ? rowBytes : frameBytes;
      PX_Convert(sample, sourceRowBytes, code, pixels, stride, code, object.width, object.height, kBestQuality);
    }
  }
  frame.Store(request);
  return rc::kSuccess;
}

std::int32_t RenderFrame(Reelwick& object, const host::FrameRequestRecord& request, qt::TimeValue movieTime,
                         std::int32_t formatIndex, bool wantDeep) {
  qt::CGrafPtr savedPort = nullptr;
  qt::GDHandle savedDevice = nullptr;
  qt::GetGWorld(&savedPort, &savedDevice);
  // Whatever happens below, the current port is given back.
  struct PortRestorer {
    qt::CGrafPtr port;
    qt::GDHandle device;
    ~PortRestorer() { qt::SetGWorld(port, device); }
  } restorer{savedPort, savedDevice};

  if (object.width <= 0 || object.height <= 0 || object.width > std::numeric_limits<std::int16_t>::max() ||
      object.height > std::numeric_limits<std::int16_t>::max()) {
    return rc::frame::kRenderFailed;
  }
  const qt::OSType wanted = wantDeep ? kDeepWorldFormat : qt::k32ARGBPixelFormat;
  qt::Rect rect;
  rect.top = 0;
  rect.left = 0;
  rect.bottom = static_cast<std::int16_t>(object.height);
  rect.right = static_cast<std::int16_t>(object.width);

  // A 32-bit world serves frame after frame; a deep one is made for each
  // frame. A world of another size (the description changed) is replaced
  // too, or the picture would be cut or padded.
  // The world being replaced lives until the movie draws into the new one.
  qt::GWorldOwner oldWorld;
  qt::Rect worldBounds;
  qt::GetPixBounds(qt::GetGWorldPixMap(object.offscreenWorld), &worldBounds);
  if (object.offscreenWorld != nullptr &&
      (object.offscreenWorldFormat != wanted || wanted == kDeepWorldFormat || worldBounds != rect)) {
    oldWorld.reset(object.offscreenWorld.release());
  }

  const GammaPlan plan = PlanGamma(object);
  if (object.offscreenWorld == nullptr) {
    if (qt::QTNewGWorld(object.offscreenWorld.Receive(), wanted, &rect, nullptr, nullptr, 0) != qt::noErr ||
        object.offscreenWorld == nullptr) {
      object.offscreenWorld.release();
      AttachSharedPort(object.movie, object.context);
      oldWorld.reset();
      return rc::frame::kRenderFailed;
    }
    object.offscreenWorldFormat = wanted;
    RequestWorldGamma(object, plan, object.offscreenWorld);
    qt::SetMovieGWorld(object.movie, object.offscreenWorld, qt::GetGWorldDevice(object.offscreenWorld));
    oldWorld.reset();
  } else {
    // A kept world only helps while the movie still draws into it; one
    // pointed elsewhere since would leave the last frame's pixels in it.
    qt::CGrafPtr port = nullptr;
    qt::GetMovieGWorld(object.movie, &port, nullptr);
    if (port != object.offscreenWorld) {
      qt::SetMovieGWorld(object.movie, object.offscreenWorld, qt::GetGWorldDevice(object.offscreenWorld));
    }
  }

  HostFrame frame(object);
  if (!frame.Create(object, RenderedFormat(request, formatIndex, wantDeep))) return rc::frame::kRenderFailed;

  if (!qt::GetMovieActive(object.movie)) qt::SetMovieActive(object.movie, true);
  qt::Rect box;
  qt::GetMovieBox(object.movie, &box);
  if (box != rect) qt::SetMovieBox(object.movie, &rect);
  if (qt::GetMovieRate(object.movie) != 0) qt::StopMovie(object.movie);

  qt::SetMovieTimeValue(object.movie, movieTime);
  qt::MoviesTask(object.movie, 0);
  if (QuickTimeVersion() < kSingleTaskVersion) qt::MoviesTask(object.movie, 0);
  // A picture that could not be made (no decoder, a damaged sample) leaves
  // the world as it was: handing that over would show the previous frame
  // as this one.
  if (qt::GetMoviesError() != qt::noErr) return rc::frame::kRenderFailed;

  qt::PixMapHandle pixMap = qt::GetGWorldPixMap(object.offscreenWorld);
  qt::LockPixels(pixMap);
  struct PixelLock {
    qt::PixMapHandle pixels;
    ~PixelLock() { qt::UnlockPixels(pixels); }
  } pixelLock{pixMap};
  const qt::Ptr base = qt::GetPixBaseAddr(pixMap);
  const std::int32_t worldRowBytes = qt::QTGetPixMapHandleRowBytes(pixMap);
  char* pixels = nullptr;
  std::int32_t rowBytes = 0;
  if (base == nullptr || !frame.Pixels(host::kVPixAccessWrite, &pixels, &rowBytes)) return rc::frame::kRenderFailed;
  char* top = pixels + static_cast<std::ptrdiff_t>(object.height - 1) * rowBytes;

  CorrectWorldPixels(object, plan, object.offscreenWorld, wantDeep);
  if (wantDeep) {
    PX_Convert(base, worldRowBytes, kPX_ARGB_4444_16u, top, -rowBytes, kPX_BGRA_4444_16u, object.width,
               object.height, kBestQuality);
  } else {
    PX_Convert(base, worldRowBytes, kPX_BGRA_4444_8u, top, -rowBytes, kPX_ARGB_4444_8u, object.width, object.height,
               kBestQuality);
  }
  frame.Store(request);
  return rc::kSuccess;
}

std::int32_t SelGetFrame(Reelwick* object, host::FrameRequestRecord* request) {
  Tessel::CriticalSectionLock lock(GlobalCriticalSection());
  // A request must name at least one format and a slot for the frame, and
  // the file must be open and described: the frame's size and rate come from
  // the description.
  if (object == nullptr || request == nullptr || request->formats == nullptr || request->formatCount <= 0 ||
      request->frame == nullptr || object->movie == nullptr || !object->described) {
    return rc::frame::kPassThroughFailed;
  }

  bool wantDeep = false;
  std::int32_t formatIndex = 0;
  if (object->depthKey.status != 0) {
    for (std::int32_t i = 0; i < request->formatCount; ++i) {
      if (request->formats[i].pixelFormat == pixfmt::kBGRA16) {
        wantDeep = true;
        formatIndex = i;
      }
    }
  }

  std::int64_t frameIndex = 0;
  if (!object->noFrameRate) {
    const auto* legacy = static_cast<const host::LegacySuite*>(object->legacySuite);
    std::int64_t ticks = 0;
    if (legacy == nullptr || legacy->ticksPerFrame == nullptr ||
        legacy->ticksPerFrame(object->rateScale, object->frameDuration, &ticks) != 0 || ticks <= 0) {
      return rc::frame::kPassThroughFailed;
    }
    const double index = static_cast<double>(request->time) / static_cast<double>(ticks) + 0.5;
    // Times before the start show the first frame.
    frameIndex = index > 0 ? static_cast<std::int64_t>(index) : 0;
  }
  std::int64_t time = static_cast<std::int64_t>(object->frameDuration) * frameIndex;
  if (time > std::numeric_limits<qt::TimeValue>::max()) time = std::numeric_limits<qt::TimeValue>::max();
  qt::TimeValue movieTime = static_cast<qt::TimeValue>(time);

  if (object->videoTrackIndex != 0) {
    qt::Track track = qt::GetMovieIndTrack(object->movie, object->videoTrackIndex);
    qt::Media media = track ? qt::GetTrackMedia(track) : nullptr;
    if (media == nullptr) return rc::frame::kPassThroughFailed;
    const qt::TimeValue duration = qt::GetMovieDuration(object->movie);
    if (!object->preferBGRA && movieTime >= duration) movieTime = duration - object->frameDuration;

    const auto codec = static_cast<std::uint32_t>(object->depthKey.codec);
    const std::uint32_t chosen =
        ChooseNativeFormat(*object, !object->legacyCodecsAndGamma, codec, object->height, object->dv525);
    const std::uint32_t first = request->formats[0].pixelFormat;
    // 'dv1n' and 'dv1p' have no stored format of their own: the host gets
    // them drawn, not their compressed bytes shown as BGRA pixels.
    const bool nativeRequest = !object->legacyCodecsAndGamma && !object->preferBGRA && !object->forceBGRA &&
                               IsNativeCodec(codec) && first == chosen &&
                               CodecForPixelFormat(chosen) != kNoCodecForFormat;
    // The 720p DVCPRO HD formats are always taken as stored, even where the
    // picture's stored size differs from its display size; but only from a
    // movie that holds such frames.
    const bool dv7Request =
        IsDV7Format(first) && (codec == qt::FourCC("dvhp") || codec == qt::FourCC("dvhq"));
    const bool uyvyRequest = CodecForPixelFormat(first) == qt::FourCC("2vuy") && codec == qt::FourCC("UYVY") &&
                             VLT::GetApplicationType() == VLT::ApplicationType::Editor;
    if (nativeRequest || dv7Request || uyvyRequest) {
      return PassThroughFrame(*object, *request, movieTime, track, media, wantDeep);
    }
  }
  return RenderFrame(*object, *request, movieTime, formatIndex, wantDeep);
}

}  // namespace reelwick
