#pragma once
#include <cstdint>
#include <string>

namespace Tessel {

// The last file operation of a thread that failed: the code its layer
// answered, the file and the step, in words ("opening for writing",
// "flushing", ...). Kept by the host's library, so that a host told only a
// code by a plug-in can still say what failed where.
struct FileFailure {
  std::int16_t code = 0;
  std::string path;
  std::string step;
};

// The calling thread's record.
FileFailure& ThisThreadsFileFailure();

}  // namespace Tessel
