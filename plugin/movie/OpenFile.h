#pragma once
#include <cstdint>

#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/HostContext.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {

// Opens the file of the host's open record (param2) as the object's movie
// unless it is open already. param1 points to the 32-bit flag that says
// whether the object holds an open movie afterwards. Answers 0 or the
// engine's error, sign-extended.
std::int32_t SelOpenFile(Reelwick* object, host::HostContext* context, void* param1, void* param2);

// Opens path as the object's movie when it has none; a movie that was
// described before, closed and opened again gets its time scale back.
// Answers 0 or the engine's 16-bit error; a failure leaves movie null and
// path as it was. The open and description records both carry the path at
// +8; callers hand over that field.
qt::OSErr OpenIfNeeded(Reelwick& object, const char16_t* path);

}  // namespace reelwick
