#include "media/video/PictureColor.h"

#include "media/components/CodecCatalog.h"
#include "media/engine/Result.h"
#include "media/movie/ByteReader.h"
#include "media/movie/DescriptionExtensions.h"
#include "media/movie/Descriptions.h"
#include "media/movie/MovieErrors.h"

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/frame.h>
}

namespace media::video {

namespace {

// Matrices libswscale has coefficients for, by their 23001-8 code (which is
// also FFmpeg's AVColorSpace numbering).
bool KnownMatrix(int code) {
  switch (code) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return true;
    default:
      return false;
  }
}

bool JpegFormat(int format) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
      return true;
    default:
      return false;
  }
}

}  // namespace

DescribedColor ReadDescribedColor(std::span<const std::uint8_t> storedDescription) {
  DescribedColor out;
  const std::uint32_t video = FourCC("vide");
  std::span<const std::uint8_t> payload;
  if (FindDescriptionExtension(video, storedDescription, FourCC("colr"), 1, payload)) {
    out.hasColorExtension = true;
    ColorParameters color;
    if (ReadColorBox(payload, color) == media::err::kNone && color.HasCodes()) {
      out.primaries = color.primaries;
      out.transfer = color.transfer;
      out.matrix = color.matrix;
      out.statesRange = color.StatesRange();
      out.fullRange = color.fullRange;
    }
  }
  // Avid's 'ACLR' box: "ACLR", "0001", then 1 for video range or 2 for
  // full range in its last byte. ffmpeg's mov reader takes it for every
  // codec but H.264, whose stream says its range itself.
  if (!out.statesRange && storedDescription.size() >= 8 &&
      FindDescriptionExtension(video, storedDescription, FourCC("ACLR"), 1, payload) && payload.size() == 16) {
    const CodecCatalogEntry* codec = FindCatalogEntry(GetU32(storedDescription.data() + 4));
    const std::uint8_t range = payload[11];
    if ((codec == nullptr || codec->avCodecId != AV_CODEC_ID_H264) && (range == 1 || range == 2)) {
      out.statesRange = true;
      out.fullRange = range == 2;
    }
  }
  std::int32_t gamma = 0;
  if (FindDescriptionExtension(video, storedDescription, FourCC("gama"), 1, payload) &&
      ReadGammaBox(payload, gamma) == media::err::kNone && gamma > 0) {
    out.gamma = gamma;
  }
  return out;
}

std::int32_t SourceGamma(const DescribedColor& described) {
  if (described.gamma > 0) return described.gamma;
  if (!described.hasColorExtension) return kStandardVideoGamma;
  switch (described.transfer) {
    case AVCOL_TRC_GAMMA28:
      return 0x2CCCD;  // 2.8
    case AVCOL_TRC_LINEAR:
      return 0x10000;
    default:
      // BT.709, BT.601, sRGB, BT.470 M (gamma 2.2) and the unspecified and
      // unusual curves all come to the standard 2.2 as a plain power.
      return kStandardVideoGamma;
  }
}

YCbCrCoding ChooseCoding(const DescribedColor& described, const AVFrame& picture) {
  YCbCrCoding coding;
  if (KnownMatrix(described.matrix)) {
    coding.matrix = static_cast<AVColorSpace>(described.matrix);
  } else if (KnownMatrix(picture.colorspace)) {
    coding.matrix = picture.colorspace;
  } else {
    coding.matrix = picture.height <= 576 ? AVCOL_SPC_SMPTE170M : AVCOL_SPC_BT709;
  }
  if (JpegFormat(picture.format)) {
    coding.fullRange = true;
  } else if (described.statesRange) {
    coding.fullRange = described.fullRange;
  } else if (picture.color_range != AVCOL_RANGE_UNSPECIFIED) {
    coding.fullRange = picture.color_range == AVCOL_RANGE_JPEG;
  }
  return coding;
}

}  // namespace media::video
