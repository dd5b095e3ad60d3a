#pragma once
#include <cstdint>
#include <vector>

#include "plugin/analysis/CountValue.h"
#include "plugin/analysis/TimeFormat.h"
#include "plugin/hostsdk/HostContext.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {

// How often each duration of the movie's video samples occurs, in movie time
// units, in the order the durations were first met, as the walk over the
// movie's enabled video tracks shows them (edits applied). In a time scale
// of 600, the 19 and 21 that 29.97 material alternates between count as 20.
// The walk stops at the first error and keeps what it saw; a sample shown
// for no time is stepped past and not counted.
std::vector<CountedValue> CountFrameDurations(qt::Movie movie);

// Folds rounding noise into the dominant duration (the most frequent, the
// first on a tie): every duration within 15% of it, then every duration of
// twice it that occurs at most once per thousand of its samples. The rest
// are left, sorted by duration.
void MergeFrameDurations(std::vector<CountedValue>& entries);

// The report's frame-duration lines in a new host block (null when there is
// nothing to say or no block): the dropped-frames line (the count that the
// movie's '@VTD' item states, else a warning when more than one duration is
// left after the merges), then one line per duration. *sampleCount receives
// the number of samples counted.
host::HostHandle SummarizeFrameDurations(qt::Movie movie, const host::MemoryServices* memory, const RateRecord& rate,
                                         std::int32_t* sampleCount);

}  // namespace reelwick
