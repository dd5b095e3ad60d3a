#pragma once
#include <cstdint>

#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/Records.h"

// The selectors that surround the importer objects' lives: start-up and
// shutdown of the plug-in, close and disposal of a file, and the frame size.
namespace reelwick {

std::int32_t SelStartup(host::CapabilityRecord* capabilities);
std::int32_t SelShutdown();
std::int32_t SelCloseFile(Reelwick* object);
std::int32_t SelDisposeFile(Reelwick* object, host::DisposeRecord* record);
std::int32_t SelGetFrameSize(Reelwick* object, host::FrameSizeRecord* record);

}  // namespace reelwick
