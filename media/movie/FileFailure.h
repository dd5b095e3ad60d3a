#pragma once
#include <string>

#include "media/engine/Result.h"
#include "platform/tessel/FileError.h"
#include "platform/tessel/FileFailure.h"

namespace media {

// The engine's code for a file failure.
Result ResultOf(Tessel::FileError error);

// The last file operation of this thread that failed: its code, the file
// and the step, in words ("opening for writing", "flushing", ...). A
// command that gets a code back from several layers down asks here what
// failed where, to say so; the engine itself never reads it. The record is
// the platform's, so a host sees what the engine inside a plug-in recorded.
using FileFailure = Tessel::FileFailure;
const FileFailure& LastFileFailure();
void ClearFileFailure();

// Records a failure and answers its code, so a failing call can end with
// `return Failed(...)`.
Result Failed(Result code, const std::string& path, const char* step);
// The same for a system error code (errno); `creating` as in
// Tessel::FileErrorFromSystem.
Result FailedWithSystemError(int systemCode, const std::string& path, const char* step, bool creating = false);

}  // namespace media
