#pragma once
#include <cstdint>
#include <span>

#include "plugin/hostsdk/Suites.h"

namespace reelwick::refhost {

// A suite the host serves from the moment it starts: the frame-buffer
// suites (VPix, VPix 2, VPix Creator 2) over FrameBuffers, the cache suite
// over FrameCache, and the legacy suite's ticks per frame.
struct HostSuite {
  const char* name;
  std::int32_t version;
  const void* table;
};

// Every built-in suite, each table living as long as the process.
std::span<const HostSuite> HostSuites();

}  // namespace reelwick::refhost
