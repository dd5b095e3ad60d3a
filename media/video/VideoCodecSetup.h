#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "media/engine/Result.h"

namespace media::video {

// What a libavcodec decoder needs from one stored image description, read
// the way the mov demuxer reads it, so that our decode of a sample is the
// ffmpeg command's decode of the same bytes.
struct VideoCodecSetup {
  std::uint32_t codecType = 0;  // the description's data format
  int codecId = 0;              // AVCodecID
  std::uint32_t codecTag = 0;   // the data format as libavcodec spells tags (first character lowest)
  int width = 0;
  int height = 0;
  int depth = 0;                // bits_per_coded_sample
  int fieldOrder = 0;           // AVFieldOrder from 'fiel'; 0 when unknown
  std::vector<std::uint8_t> extradata;
  // 256 words of 0xAARRGGBB for palettized pictures, handed to the decoder
  // with its first packet; empty otherwise.
  std::vector<std::uint32_t> palette;
};

// media::err::kNoCodec for a data format the catalog does not know;
// media::err::kInvalidSampleDescription for a description shorter than an image
// description's fixed fields or with a configuration box that cannot be
// read; err::kCodecBadData for a picture size libavcodec
// cannot make (0, negative in the signed 16-bit fields, or too large).
Result ReadVideoCodecSetup(std::span<const std::uint8_t> stored, VideoCodecSetup& out);

}  // namespace media::video
