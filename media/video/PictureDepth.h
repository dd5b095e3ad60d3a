#pragma once
#include <cstdint>
#include <span>

#include "media/engine/Result.h"

namespace media {
class Media;
}

namespace media::video {

// How many bits a colour component of the pictures libavcodec decodes from
// samples of one image description carries: what decides whether drawing
// them at 16 bits a component gains anything. Codecs of one fixed depth
// answer it (8 for most; 10 for v210, v410, ProRes 422 and the 10-bit RGB
// ones; 12 for ProRes 4444; 16 for 48-bit and 64-bit RGB and 16-bit grey);
// the others keep it where their writers put it:
//
// - H.264: the sequence parameter set, in the 'avcC' box or, where the
//   samples carry their own (AVC-Intra, 'avc3'), in the first sample;
//   AVC-Intra codes without either are 10-bit by definition;
// - HEVC: the 'hvcC' box; VP9: the 'vpcC' box, else the profile in the
//   first frame; AV1: the 'av1C' box;
// - DNxHD and DNxHR: the frame header of the first sample.
//
// SampleNeeded says whether the answer lies in the first sample; bits of 0
// from DescribedComponentBits mean just that.
bool SampleNeeded(std::span<const std::uint8_t> storedDescription);
// 0 when the first sample must tell (SampleNeeded), else the depth.
int DescribedComponentBits(std::span<const std::uint8_t> storedDescription);
// The depth with the start of the first sample of the description (its
// first few kilobytes are enough); what it cannot tell is taken as 8 bits.
int SampleComponentBits(std::span<const std::uint8_t> storedDescription, std::span<const std::uint8_t> sampleStart);

// How much of the first sample SampleComponentBits looks at.
constexpr std::size_t kDepthSampleBytes = 64 * 1024;

// The depth of description `index` (1-based) of a media, reading the start
// of that description's first sample where needed. err::kNoCodec for a
// codec the engine has no decoder for; err::kInvalidSampleDescription for
// an index without a description or a description it cannot read; a read
// failure of the sample as the read answered it.
Result MediaComponentBits(const Media& media, std::uint32_t index, int& bits);

}  // namespace media::video
