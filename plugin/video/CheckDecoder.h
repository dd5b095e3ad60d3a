#pragma once
#include <cstdint>

namespace reelwick {

class Reelwick;

// Whether frames of `codec` can be had at all: native codecs are passed
// through and need no decoder, others need an installed decompressor. The
// editing host decodes 'm1s ' and 'WRAW' itself, so it gets them regardless.
// Sets the object's codecUsable to the answer.
bool CheckDecoder(Reelwick& object, std::uint32_t codec);

}  // namespace reelwick
