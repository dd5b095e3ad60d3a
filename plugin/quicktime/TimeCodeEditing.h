#pragma once
#include <cstdint>

#include "plugin/quicktime/TimeCode.h"
#include "plugin/quicktime/UserData.h"

// Timecode media settings the writer makes.
namespace reelwick::qt {

// Display flags of the timecode handler.
constexpr std::int32_t tcdfShowTimeCode = 1 << 0;

// Sets the handler's display flags under `flagsMask`. The flags only say
// whether the timecode is drawn over the picture, which the engine never
// does, so the call has nothing to keep; it checks that the handler is a
// timecode handler (invalidMedia otherwise) and that only known flags are
// asked for (paramErr).
HandlerError TCSetTimeCodeFlags(MediaHandler handler, std::int32_t flags, std::int32_t flagsMask);
// Makes `srcRefH` the source reference of the timecode description in the
// handle (standard fields in the processor's order); the handle grows or
// shrinks to fit it.
HandlerError TCSetSourceRef(MediaHandler handler, TimeCodeDescriptionHandle description, UserData srcRefH);

}  // namespace reelwick::qt
