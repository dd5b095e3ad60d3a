#include "media/dv/DVSampleDescriptions.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "media/write/BoxBuilder.h"

namespace media::dv {
namespace {

// A stored description is laid out as a box: size (put in by Close), data
// format, six reserved bytes, then data reference 1.
std::size_t CommonHeader(BoxBuilder& out, std::uint32_t dataFormat) {
  const std::size_t description = out.Open(dataFormat);
  out.Zeros(6);
  out.U16(1);
  return description;
}

std::vector<std::uint8_t> Finish(BoxBuilder& out, std::size_t description) {
  out.Close(description);
  return std::move(out.Data());
}

}  // namespace

const char* DVCompressorName(const DVStreamFormat& format) {
  const bool ntsc = format.system == DVSystem::k525Line;
  switch (format.kind) {
    case DVVideoKind::kDV25: return ntsc ? "DV - NTSC" : "DV - PAL";
    case DVVideoKind::kDVCPRO25: return ntsc ? "DV - NTSC" : "DVCPRO - PAL";
    case DVVideoKind::kDVCPRO50: return ntsc ? "DVCPRO50 - NTSC" : "DVCPRO50 - PAL";
    case DVVideoKind::kDVCPROHD1080i: return ntsc ? "DVCPRO HD 1080i60" : "DVCPRO HD 1080i50";
    case DVVideoKind::kDVCPROHD720p: return ntsc ? "DVCPRO HD 720p60" : "DVCPRO HD 720p50";
  }
  return "DV";
}

std::vector<std::uint8_t> MakeDVImageDescription(const DVStreamFormat& format) {
  BoxBuilder out;
  const std::size_t description = CommonHeader(out, format.codec);
  out.U16(0);                  // version
  out.U16(0);                  // revision
  out.U32(FourCC("appl"));     // vendor
  out.U32(0);                  // temporal quality: every frame stands alone
  out.U32(0x200);              // spatial quality: normal
  out.U16(format.displayWidth);
  out.U16(format.displayHeight);
  out.U32(72 << 16);           // 72 dpi, 16.16
  out.U32(72 << 16);
  out.U32(0);                  // data size
  out.U16(1);                  // frames per sample
  // Compressor name: a length byte and up to 31 characters in 32 bytes.
  const char* name = DVCompressorName(format);
  const std::size_t length = std::min<std::size_t>(std::strlen(name), 31);
  out.U8(static_cast<std::uint8_t>(length));
  for (std::size_t i = 0; i < length; ++i) out.U8(static_cast<std::uint8_t>(name[i]));
  out.Zeros(31 - length);
  out.U16(24);                 // depth
  out.U16(0xFFFF);             // colour table id: none
  return Finish(out, description);
}

std::vector<std::uint8_t> MakeDVSoundDescription(const DVAudioFormat& audio) {
  BoxBuilder out;
  const std::size_t description = CommonHeader(out, kDVAudioFormat);
  out.U16(0);  // version
  out.U16(0);  // revision
  out.U32(0);  // vendor
  out.U16(audio.channels);
  out.U16(audio.sampleSize);
  out.U16(0);  // compression id
  out.U16(0);  // packet size
  out.U32(audio.sampleRate << 16);  // 16.16; 48000 still fits unsigned
  return Finish(out, description);
}

}  // namespace media::dv
