#pragma once
#include <cstddef>
#include <cstdint>

#include "plugin/analysis/TimeFormat.h"
#include "plugin/hostsdk/HostContext.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {

class Reelwick;

// Builds the analysis of a movie into `report`, a host block holding a
// NUL-terminated text: the track counts, then for the video tracks the
// frame durations and each track and description, for the sound tracks
// each description, and for the timecode tracks their start and reel. Each
// message starts with CR LF. Times are formatted with `rate` and `flags`.
void BuildAnalysisReport(qt::Movie movie, host::HostHandle report, const host::MemoryServices* memory,
                         const RateRecord& rate, std::uint32_t flags);

// Copies a report text of `length` bytes into a buffer of `capacity` bytes
// with its terminator. A text too long for it ends after its last whole
// line that fits (or its last whole character, for one long line). Returns
// the bytes copied.
std::size_t CopyReportText(const char* report, std::size_t length, char* buffer, std::size_t capacity);

// Selector 12: the analysis text of the object's movie into the host's
// buffer (an AnalysisRecord in param2; param1 is not read), cut to
// host::kAnalysisTextCapacity bytes with its terminator. Runs under the
// plug-in's critical section, as it moves the movie's current time and reads
// what the frame selectors use. Memory comes from the call's context, else
// the one the object was made with. Always 0; the text is empty when the
// object's movie is closed or the host has no memory to lend.
std::int32_t SelGetAnalysis(Reelwick* object, host::HostContext* context, void* param1, void* param2);

}  // namespace reelwick
