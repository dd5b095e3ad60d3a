/*
 * Decides which pixel formats the importer offers the host for a movie, and translates a host
 * format into the renderer's code or the stored codec. SelGetIndPixelFormat answers one list
 * position per call, reading the object's flags and depthKey and leaving the first position to
 * ChooseNativeFormat unless BGRA is forced or preferred. The two translations share one table
 * through FindFormat, and each has its own answer for a format the table lacks.
 */
#include "plugin/video/PixelFormats.h"

#include <array>
#include <cstring>

#include "platform/pixmill/Pixmill.h"
#include "platform/vlt/Application.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/video/CodecSets.h"

namespace reelwick {

namespace {

// The codec column reads one way only: '2vuy' and 'v210' stand in two rows each, and 'dvpp' in
// none although it is offered as kDVPAL. The way back from codec to format is the switch in
// ChooseNativeFormat, so a new stored format needs a row here and a case there.
struct FormatRow {
  std::uint32_t hostFormat;
  std::int32_t rendererCode;
  std::uint32_t codec;  // kNoCodecForFormat: not a stored sample's format
};

// One table ties each host format to the renderer's code and to the codec of
// the samples it holds, so the three views of a format cannot drift apart.
// The negative codes are formats the renderer leaves to the host.
constexpr std::array<FormatRow, 25> kFormats = {{
    {pixfmt::kBGRA, kPX_BGRA_4444_8u, kNoCodecForFormat},
    {pixfmt::kBGRA16, -7, kNoCodecForFormat},
    {pixfmt::kBGRA32f, kPX_BGRA_4444_32f, kNoCodecForFormat},
    {pixfmt::kARGB, kPX_ARGB_4444_8u, kNoCodecForFormat},
    {pixfmt::kARGB16, -2, kNoCodecForFormat},
    {pixfmt::kARGB32f, kPX_ARGB_4444_32f, kNoCodecForFormat},
    {pixfmt::kVUYA, kPX_VUYA_4444_8u, kNoCodecForFormat},
    {pixfmt::kVUYA16, -3, kNoCodecForFormat},
    {pixfmt::kVUYA32f, kPX_VUYA_4444_32f, kNoCodecForFormat},
    {pixfmt::kUYVY, kPX_UYVY_422_8u_601, QTFourCC("2vuy")},
    {pixfmt::kUYVY709, kPX_UYVY_422_8u_709, QTFourCC("2vuy")},
    {pixfmt::kV210, kPX_V210_422_10u_601, QTFourCC("v210")},
    {pixfmt::kV210HD, kPX_V210_422_10u_709, QTFourCC("v210")},
    {pixfmt::kYV12, kPX_YV12_420_601, kNoCodecForFormat},
    {pixfmt::kYV12Interlaced, kPX_YV12_420_601_Interlaced, kNoCodecForFormat},
    {pixfmt::kYV12HD, kPX_YV12_420_709, kNoCodecForFormat},
    {pixfmt::kYV12HDInterlaced, kPX_YV12_420_709_Interlaced, kNoCodecForFormat},
    {pixfmt::kDVNTSC, kPX_DV25_NTSC, QTFourCC("dvc ")},
    {pixfmt::kDVPAL, kPX_DV25_PAL, QTFourCC("dvcp")},
    {pixfmt::kDV50NTSC, kPX_DV50_NTSC, QTFourCC("dv5n")},
    {pixfmt::kDV50PAL, kPX_DV50_PAL, QTFourCC("dv5p")},
    {pixfmt::kDVHD1080i60, kPX_DVHD_1080i60, QTFourCC("dvh6")},
    {pixfmt::kDVHD1080i50, kPX_DVHD_1080i50, QTFourCC("dvh5")},
    {pixfmt::kDVHD720p60, kPX_DVHD_720p60, QTFourCC("dvhp")},
    {pixfmt::kDVHD720p50, kPX_DVHD_720p50, QTFourCC("dvhq")},
}};

const FormatRow* FindFormat(std::uint32_t hostFormat) {
  for (const FormatRow& row : kFormats) {
    if (row.hostFormat == hostFormat) return &row;
  }
  return nullptr;
}

// The limit is inclusive: 576 lines still count as standard definition, 577 do not.
constexpr std::int32_t kStandardDefinitionLines = 576;

}  // namespace

std::uint32_t ChooseNativeFormat(const Reelwick& object, bool allowNative, std::uint32_t codec, std::int32_t height,
                                 bool dv525) {
  // The switch has no case for 'UYVY', so the codec is renamed before it; outside the editor
  // 'UYVY' ends up with BGRA.
  if (VLT::GetApplicationType() == VLT::ApplicationType::Editor && codec == QTFourCC("UYVY")) codec = QTFourCC("2vuy");
  if (allowNative) {
    const bool standard = height <= kStandardDefinitionLines;
    switch (codec) {
      case QTFourCC("2vuy"): return standard ? pixfmt::kUYVY : pixfmt::kUYVY709;
      case QTFourCC("v210"): return standard ? pixfmt::kV210 : pixfmt::kV210HD;
      case QTFourCC("dvc "): return pixfmt::kDVNTSC;
      case QTFourCC("dvcp"):
      case QTFourCC("dvpp"): return pixfmt::kDVPAL;
      case QTFourCC("dv5n"): return pixfmt::kDV50NTSC;
      case QTFourCC("dv5p"): return pixfmt::kDV50PAL;
      case QTFourCC("dvh6"): return pixfmt::kDVHD1080i60;
      case QTFourCC("dvh5"): return pixfmt::kDVHD1080i50;
      case QTFourCC("dvhq"): return pixfmt::kDVHD720p50;
      case QTFourCC("dvhp"): return dv525 ? pixfmt::kDVHD720p60 : pixfmt::kDVHD720p50;
      default: break;
    }
  }
  return object.depthKey.status != 0 ? pixfmt::kBGRA16 : pixfmt::kBGRA;
}

// An unlisted format and a listed one that holds no stored samples give the same answer, so a
// caller cannot tell them apart.
std::uint32_t CodecForPixelFormat(std::uint32_t hostFormat) {
  const FormatRow* row = FindFormat(hostFormat);
  return row ? row->codec : kNoCodecForFormat;
}

std::int32_t RendererFormatCode(std::uint32_t hostFormat) {
  const FormatRow* row = FindFormat(hostFormat);
  return row ? row->rendererCode : 0;
}

bool IsDV7Format(std::uint32_t hostFormat) {
  return hostFormat == pixfmt::kDVHD720p50 || hostFormat == pixfmt::kDVHD720p60;
}

// The list is at most two entries long. A deep-capable codec that is not native gets kBGRA16 at
// index 0, kBGRA at 1 and kEndOfList at 2. The record is written only when kSuccess is returned.
std::int32_t SelGetIndPixelFormat(Reelwick* object, std::int32_t index, void* record) {
  if (object == nullptr) return rc::kNoObject;
  std::uint32_t answer = 0;
  if (object->preferBGRA || object->forceBGRA) {
    // Frames of such files are always drawn by the engine, deep-capable or
    // not: only 8-bit BGRA is offered.
    if (index != 0) return rc::kEndOfList;
    answer = pixfmt::kBGRA;
  } else if (index == 0) {
    answer = ChooseNativeFormat(*object, !object->legacyCodecsAndGamma,
                                static_cast<std::uint32_t>(object->depthKey.codec), object->height, object->dv525);
  } else if (index == 1) {
    // For a native codec index 0 is the whole list. With legacyCodecsAndGamma set, index 0 gave a
    // BGRA format instead, so the depth test below decides.
    if (IsNativeCodec(static_cast<std::uint32_t>(object->depthKey.codec)) && !object->legacyCodecsAndGamma) {
      return rc::kEndOfList;
    }
    // With status 0 the BGRA choice at index 0 was already kBGRA, so offering it here would repeat
    // it.
    if (object->depthKey.status == 0) return rc::kEndOfList;
    answer = pixfmt::kBGRA;
  } else {
    return rc::kEndOfList;
  }
  // The record is packed: the answer sits right after the object pointer.
  std::memcpy(static_cast<char*>(record) + offsetof(host::PixelFormatRecord, pixelFormat), &answer, sizeof answer);
  return rc::kSuccess;
}

}  // namespace reelwick
