#include "media/video/VideoCodecSetup.h"

#include "media/components/CodecCatalog.h"
#include "media/video/ColorTable.h"
#include "media/movie/ByteReader.h"
#include "media/movie/DecoderConfig.h"
#include "media/movie/DescriptionExtensions.h"
#include "media/movie/Descriptions.h"
#include "media/movie/MovieErrors.h"
#include "media/video/TrackPictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
}

namespace media::video {
namespace {

constexpr std::uint32_t kVideo = FourCC("vide");

// Offsets of the image description's fields in the stored entry.
constexpr std::size_t kWidthOffset = 32;
constexpr std::size_t kHeightOffset = 34;
constexpr std::size_t kDepthOffset = 82;

// libavcodec spells a four-character tag with its first character in the
// lowest byte.
std::uint32_t AvTag(std::uint32_t fourCC) {
  return ((fourCC >> 24) & 0xFF) | ((fourCC >> 8) & 0xFF00) | ((fourCC << 8) & 0xFF0000) | (fourCC << 24);
}

// A whole box as libavcodec's SVQ3, R10k and AVUI decoders look for it: a fresh
// size and type header before the payload.
void AppendBox(std::uint32_t type, std::span<const std::uint8_t> payload, std::vector<std::uint8_t>& out) {
  const auto size = static_cast<std::uint32_t>(payload.size() + 8);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(size >> shift));
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(type >> shift));
  out.insert(out.end(), payload.begin(), payload.end());
}

// libavcodec's field order for a 'fiel' box: its orders name the field
// coded first, then the one displayed first, as the box's detail does.
int FieldOrderOf(std::span<const std::uint8_t> payload) {
  FieldInfo fields;
  if (ReadFieldInfoBox(payload, fields) != media::err::kNone) return AV_FIELD_UNKNOWN;
  if (fields.count == kFieldCountProgressive) return AV_FIELD_PROGRESSIVE;
  if (fields.count != kFieldCountInterlaced) return AV_FIELD_UNKNOWN;
  switch (fields.detail) {
    case kFieldDetailTopStoredTopShown: return AV_FIELD_TT;
    case kFieldDetailBottomStoredBottomShown: return AV_FIELD_BB;
    case kFieldDetailTopStoredBottomShown: return AV_FIELD_TB;
    case kFieldDetailBottomStoredTopShown: return AV_FIELD_BT;
    default: return AV_FIELD_UNKNOWN;
  }
}

}  // namespace

Result ReadVideoCodecSetup(std::span<const std::uint8_t> stored, VideoCodecSetup& out) {
  out = VideoCodecSetup{};
  if (stored.size() < kImageDescriptionSize) return media::err::kInvalidSampleDescription;
  ByteReader header(stored);
  header.Skip(4);
  out.codecType = header.U32();
  const CodecCatalogEntry* entry = FindCatalogEntry(out.codecType);
  if (entry == nullptr || avcodec_find_decoder(static_cast<AVCodecID>(entry->avCodecId)) == nullptr)
    return media::err::kNoCodec;
  out.codecId = entry->avCodecId;
  out.codecTag = AvTag(out.codecType);

  ByteReader size(stored.subspan(kWidthOffset, 4));
  out.width = size.S16();
  out.height = size.S16();
  if (out.width <= 0 || out.height <= 0 || av_image_check_size(static_cast<unsigned>(out.width), static_cast<unsigned>(out.height), 0, nullptr) < 0) return err::kCodecBadData;
  out.depth = ByteReader(stored.subspan(kDepthOffset, 2)).S16();
  out.palette = ReadPalette(stored, out.codecId);
  // With a palette the depth's grey flag has done its work; the decoders
  // read the bits a pixel.
  if (!out.palette.empty()) out.depth &= 0x1F;

  // The first configuration box that applies to the codec, as the demuxer
  // takes only the first of each.
  bool haveConfig = false;
  for (const DescriptionExtension& ext : DescriptionExtensions(kVideo, stored)) {
    switch (ext.type) {
      case FourCC("avcC"):
        if (out.codecId == AV_CODEC_ID_H264 && !haveConfig) {
          out.extradata.assign(ext.payload.begin(), ext.payload.end());
          haveConfig = true;
        }
        break;
      case FourCC("hvcC"):
        if (out.codecId == AV_CODEC_ID_HEVC && !haveConfig) {
          out.extradata.assign(ext.payload.begin(), ext.payload.end());
          haveConfig = true;
        }
        break;
      case FourCC("esds"):
        if (out.codecId == AV_CODEC_ID_MPEG4 && !haveConfig) {
          // A configuration without decoder information is valid: the
          // stream then carries its own headers.
          EsDescriptor es;
          if (!ReadEsds(ext.payload, es)) return media::err::kInvalidSampleDescription;
          out.extradata.assign(es.specificInfo.begin(), es.specificInfo.end());
          haveConfig = true;
        }
        break;
      case FourCC("av1C"):
        if (out.codecId == AV_CODEC_ID_AV1 && !haveConfig) {
          out.extradata.assign(ext.payload.begin(), ext.payload.end());
          haveConfig = true;
        }
        break;
      case FourCC("ACLR"):
      case FourCC("APRG"):
      case FourCC("AALP"):
      case FourCC("ARES"):
        // Avid's boxes, kept whole as the mov demuxer keeps them: the
        // Meridien decoder finds in 'APRG' whether the fields are stored one
        // after the other. The demuxer reads a DNxHD 'ARES' for the display
        // aspect instead, and an 'ACLR' only of its usual size.
        if (out.codecId != AV_CODEC_ID_AVUI && out.codecId != AV_CODEC_ID_DNXHD) break;
        if (ext.type == FourCC("ACLR") && ext.payload.size() != 16) break;
        if (ext.type == FourCC("ARES") && ext.payload.size() >= 24 &&
            (out.codecType == FourCC("AVdn") || out.codecType == FourCC("AVd1") || out.codecType == FourCC("AVj2")))
          break;
        AppendBox(ext.type, ext.payload, out.extradata);
        break;
      case FourCC("glbl"):
        if (!haveConfig) {
          out.extradata.assign(ext.payload.begin(), ext.payload.end());
          haveConfig = true;
        }
        break;
      case FourCC("SMI "):
        // Sorenson Video 3 finds its sequence header inside the box.
        if (out.codecId == AV_CODEC_ID_SVQ3) AppendBox(ext.type, ext.payload, out.extradata);
        break;
      case FourCC("DpxE"):
        // Says whether 'R10k' rows are little-endian.
        if (out.codecId == AV_CODEC_ID_R10K) AppendBox(ext.type, ext.payload, out.extradata);
        break;
      case FourCC("fiel"):
        out.fieldOrder = FieldOrderOf(ext.payload);
        break;
      default:
        break;
    }
  }
  if (out.extradata.size() > (1u << 30)) return media::err::kInvalidSampleDescription;
  return media::err::kNone;
}

}  // namespace media::video
