// Compiled for the 32-bit target only: every host record and service table
// pins its documented offsets with static_assert there.
#include "plugin/hostsdk/FormatRecord.h"
#include "plugin/hostsdk/HostContext.h"
#include "plugin/hostsdk/Records.h"

#if !REELWICK_HOST_32BIT
#error "the layout check must be compiled for the 32-bit target (-m32)"
#endif

static_assert(sizeof(void*) == 4);
