/*
 * Reaches the calling thread's failure record through the process share; OwnThreadFileFailure
 * keeps a thread_local one, separate for each thread.
 */
#include "platform/tessel/FileFailure.h"

#include "platform/process/OwnState.h"
#include "platform/process/ProcessShare.h"

namespace Tessel {

FileFailure& OwnThreadFileFailure() {
  thread_local FileFailure failure;
  return failure;
}

FileFailure& ThisThreadsFileFailure() { return reelwick::platform::Share().threadFileFailure(); }

}  // namespace Tessel
