#pragma once
#include <cstdint>

#include "plugin/quicktime/Types.h"

namespace reelwick {

// The host's sample type code for a sound of this stream description.
std::int32_t SampleTypeCode(const qt::AudioStreamBasicDescription& format);

}  // namespace reelwick
