#pragma once
#include <cstdint>
#include <functional>

#include "media/engine/Result.h"

namespace media {

// Every operation that changes a file on disk (a write, a flush, a
// truncation, a rename, a removal, the creation of a file) passes through
// here first, so that a test can make any one of them fail, or end the
// process right before it, and check what is left on disk.
Result BeginWriteStep();

namespace testing {
// Makes the `step`-th write step from now on (1-based) fail with err::kIO;
// 0 switches the failure off. The count starts again at every call.
void FailWriteStep(std::int32_t step);
// Calls `hook` with the step's number before every write step (null: no
// hook). A crash test ends the process from inside it.
void SetWriteStepHook(std::function<void(std::int32_t)> hook);
// The write steps made since the last FailWriteStep or ResetWriteSteps.
std::int32_t WriteStepCount();
void ResetWriteSteps();
}  // namespace testing

}  // namespace media
