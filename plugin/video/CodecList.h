#pragma once
#include <cstdint>

#include "plugin/hostsdk/HostContext.h"

namespace reelwick {

// Selector 54: every compressor the toolbox has, with its display name, as
// one plain host block of 516-byte entries whose address goes to +0 of the
// record. The uncompressed 4:2:2 codecs always appear, under the host's own
// names. 0, or 3 when the list or the block cannot be had (nothing written).
std::int32_t SelGetCodecList(host::HostContext* context, void* param1, void* record);

}  // namespace reelwick
