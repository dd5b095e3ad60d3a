#pragma once
#include <cstdint>

#include "plugin/hostsdk/FrameRecords.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {

class Reelwick;

// Selector 47: the picture of the open movie at the request's host time as a
// new host frame, stored into the request's frame slot. 0 when a frame was
// stored; 3 when a stored sample could not be handed over (or the request
// cannot be served at all), 4 when the picture could not be drawn; the slot
// is untouched on every failure.
std::int32_t SelGetFrame(Reelwick* object, host::FrameRequestRecord* request);

// The stored sample shown at `movieTime` copied into a host frame of the
// request's first format: DV stays compressed, 4:2:2 stays 4:2:2.
std::int32_t PassThroughFrame(Reelwick& object, const host::FrameRequestRecord& request, qt::TimeValue movieTime,
                              qt::Track track, qt::Media media, bool wantDeep);

// The movie drawn by the engine at `movieTime` into the offscreen world,
// corrected, and converted into a host BGRA frame (16-bit when wantDeep).
std::int32_t RenderFrame(Reelwick& object, const host::FrameRequestRecord& request, qt::TimeValue movieTime,
                         std::int32_t formatIndex, bool wantDeep);

}  // namespace reelwick
