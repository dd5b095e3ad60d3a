#pragma once
#include <cstdint>

#include "platform/tessel/Module.h"
#include "plugin/hostsdk/HostContext.h"

namespace reelwick {

// Format flags the host receives for both formats.
inline constexpr std::uint32_t kFormatFlags = 0xE618;

// The Nth file format the plug-in claims (index in param1, the host's format
// record in param2): QuickTime movies, with the MPEG-4 family extensions only
// when the engine is version 6 or later, and DV streams. The extensions come
// from the library's "TEXT" resources through the module.
std::int32_t SelGetIndFormat(Tessel::Module* module, host::HostContext* context, void* param1, void* param2);

}  // namespace reelwick
