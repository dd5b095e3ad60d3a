#include "media/video/StoredSamples.h"

#include <algorithm>

#include "media/video/TrackPictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/dv_profile.h>
}

namespace media::video {
namespace {

// Bytes one row of the picture holds at the least, or 0 for a format
// whose samples are not stored rows.
std::uint64_t RowBytes(const VideoCodecSetup& setup) {
  const auto width = static_cast<std::uint64_t>(setup.width);
  if (setup.codecType == FourCC("2vuy")) return (width + 1) / 2 * 4;  // two pixels in four bytes
  if (setup.codecType == FourCC("v210")) return (width + 47) / 48 * 128;  // 48 pixels in 128 bytes
  return 0;
}

// The first blocks of a DV frame: the header block of the first sequence
// (section 0 with its reserved bit, sequence 0, block 0, the fixed bits of
// the fourth byte; the channel bits vary, as a 720-line DVCPRO HD frame
// pair marks its second frame in them), then two subcode and three video
// auxiliary blocks, each section in the top three bits of the first byte.
bool BeginsDVFrame(std::span<const std::uint8_t> frame) {
  constexpr std::size_t kBlock = 80;
  if (frame.size() < 6 * kBlock) return false;
  if ((frame[0] & 0xF0) != 0x10 || (frame[1] & 0xF0) != 0 || frame[2] != 0 || (frame[3] & 0x7F) != 0x3F) return false;
  constexpr std::uint8_t kSections[6] = {0, 1, 1, 2, 2, 2};
  for (std::size_t b = 1; b < 6; ++b) {
    if ((frame[b * kBlock] >> 5) != kSections[b]) return false;
  }
  return true;
}

}  // namespace

Result CheckStoredSample(const VideoCodecSetup& setup, std::span<const std::uint8_t> sample) {
  if (setup.codecId == AV_CODEC_ID_DVVIDEO) {
    // A DV frame says in its header which system it is, and so its size.
    // Its blocks' structure tells a frame from damaged bytes of the same
    // size, which the decoder would take for a frame of the system before.
    if (!BeginsDVFrame(sample)) return err::kCodecBadData;
    const AVDVProfile* profile = av_dv_frame_profile(nullptr, sample.data(), static_cast<unsigned>(sample.size()));
    if (profile == nullptr || static_cast<std::size_t>(profile->frame_size) != sample.size()) return err::kCodecBadData;
    return media::err::kNone;
  }
  const std::uint64_t row = RowBytes(setup);
  if (row == 0) return media::err::kNone;
  const auto height = static_cast<std::uint64_t>(setup.height);
  const std::uint64_t size = sample.size();
  if (height == 0 || size % height != 0) return err::kCodecBadData;
  const std::uint64_t stride = size / height;
  if (stride < row || stride - row > std::max<std::uint64_t>(kStoredRowPadding, row / 4)) return err::kCodecBadData;
  return media::err::kNone;
}

}  // namespace media::video
