#pragma once

#include "plugin/hostsdk/Records.h"
#include "plugin/movie/DescribeCall.h"

namespace reelwick {

class Reelwick;

// Copies what the object and the call know about the file into the host's
// file-information record, and nothing else: every decision (frame size,
// field order, sound sequences, frame table) is made before, so the record
// is a plain picture of the object. Fields the host filled are left alone
// where the object has nothing to say.
void FillFileInfo(const Reelwick& object, const DescribeCall& call, host::FileInfoRecord& info);

}  // namespace reelwick
