#pragma once
#include <cstdint>

#include "plugin/hostsdk/HostContext.h"
#include "plugin/hostsdk/Layout.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {

#pragma pack(push, 1)

// The process-wide drawing-port record, kept in the host's shared registry
// under 'WPRT' so that every importer (and every plug-in instance sharing
// the host) draws through the port of the host's main window. Made by the
// first attach of the process and never freed: other holders may still read
// it through the registry.
struct SharedPortRecord {
  std::uint32_t word0;
  std::uint32_t at4;  // +4: cleared when made, otherwise unused
  std::uint32_t word2[3];
  void* port;  // +20: null = not made yet, kNoSharedPort = none available, else the port
  std::uint32_t word6[3];
};
REELWICK_PIN_OFFSET(SharedPortRecord, at4, 4);
REELWICK_PIN_OFFSET(SharedPortRecord, port, 20);
REELWICK_PIN_SIZE(SharedPortRecord, 36);

#pragma pack(pop)

constexpr std::uint32_t kSharedPortKey = 0x57505254;  // 'WPRT'

// The port value of a record whose port could not be had.
inline void* NoSharedPort() { return reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)); }

// Puts the movie on the shared drawing port, making the record and the
// port on first use. Without a registry in the context nothing happens.
void AttachSharedPort(qt::Movie movie, host::HostContext* context);

}  // namespace reelwick
