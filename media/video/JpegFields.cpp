#include "media/video/JpegFields.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace media::video {

bool JpegImageSize(std::span<const std::uint8_t> bytes, int& width, int& height, int& images) {
  width = 0;
  height = 0;
  images = 0;
  bool found = false;
  std::size_t at = 0;
  while (at + 1 < bytes.size()) {
    if (bytes[at] != 0xFF) {
      ++at;  // entropy-coded data, where a 0xFF is followed by 0 or a restart marker
      continue;
    }
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xD8) {  // start of image
      ++images;
      at += 2;
      continue;
    }
    if (marker == 0x00 || marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
      at += marker == 0xFF ? 1 : 2;  // fill bytes, stuffing, restarts and the end carry no length
      continue;
    }
    if (at + 3 >= bytes.size()) break;
    const std::size_t length = (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
    if (length < 2) break;
    const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frameHeader && !found && at + 8 < bytes.size()) {
      height = (bytes[at + 5] << 8) | bytes[at + 6];
      width = (bytes[at + 7] << 8) | bytes[at + 8];
      found = true;
    }
    // The segment's payload (an embedded thumbnail's markers among it) is
    // stepped over whole.
    at += 2 + length;
  }
  return found && width > 0 && height > 0;
}

void FitJpegSetup(std::span<const std::uint8_t> sample, VideoCodecSetup& setup) {
  if (setup.codecId != AV_CODEC_ID_MJPEG) return;
  int width = 0;
  int height = 0;
  int images = 0;
  if (!JpegImageSize(sample, width, height, images)) return;
  // The decoder's own test: an image shorter than three quarters of the
  // size it was opened with is a field.
  if (images >= 2 || height >= setup.height * 3 / 4) return;
  setup.width = width;
  setup.height = height;
}

}  // namespace media::video
