#include "media/dv/DVSampleDescriptions.h"

#include <algorithm>
#include <cstring>

namespace media::dv {
namespace {

class BigEndianWriter {
 public:
  void U8(std::uint8_t value) { bytes_.push_back(value); }
  void U16(std::uint16_t value) {
    U8(static_cast<std::uint8_t>(value >> 8));
    U8(static_cast<std::uint8_t>(value));
  }
  void U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value >> 16));
    U16(static_cast<std::uint16_t>(value));
  }
  void Zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  // Patches the leading size field once everything is written.
  std::vector<std::uint8_t> Finish() {
    const auto size = static_cast<std::uint32_t>(bytes_.size());
    for (int i = 0; i < 4; ++i) bytes_[i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    return std::move(bytes_);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Size (patched later), data format, six reserved bytes, data reference 1.
void CommonHeader(BigEndianWriter& out, std::uint32_t dataFormat) {
  out.U32(0);
  out.U32(dataFormat);
  out.Zeros(6);
  out.U16(1);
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
  BigEndianWriter out;
  CommonHeader(out, format.codec);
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
  return out.Finish();
}

std::vector<std::uint8_t> MakeDVSoundDescription(const DVAudioFormat& audio) {
  BigEndianWriter out;
  CommonHeader(out, kDVAudioFormat);
  out.U16(0);  // version
  out.U16(0);  // revision
  out.U32(0);  // vendor
  out.U16(audio.channels);
  out.U16(audio.sampleSize);
  out.U16(0);  // compression id
  out.U16(0);  // packet size
  out.U32(audio.sampleRate << 16);  // 16.16; 48000 still fits unsigned
  return out.Finish();
}

}  // namespace media::dv
