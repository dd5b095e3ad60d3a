#include "media/video/StoredSamples.h"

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

}  // namespace

Result CheckStoredSample(const VideoCodecSetup& setup, std::span<const std::uint8_t> sample) {
  if (setup.codecId == AV_CODEC_ID_DVVIDEO) {
    // A DV frame says in its header which system it is, and so its size.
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
  if (stride < row || stride - row >= kStoredRowPadding) return err::kCodecBadData;
  return media::err::kNone;
}

}  // namespace media::video
