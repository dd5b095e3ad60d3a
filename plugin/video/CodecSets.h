#pragma once
#include <cstdint>

namespace reelwick {

// Codecs whose stored samples the host takes as they are: uncompressed
// 4:2:2 Y'CbCr ('2vuy', 'v210') and the DV family. Under the editing host
// (application type 1) 'UYVY' is the same bytes as '2vuy' and counts too.
bool IsNativeCodec(std::uint32_t codec);

// The DV family: the native codecs without the two uncompressed ones.
bool IsDVFamilyCodec(std::uint32_t codec);

}  // namespace reelwick
