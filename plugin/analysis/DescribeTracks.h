#pragma once
#include <cstdint>

#include "plugin/analysis/TimeFormat.h"
#include "plugin/hostsdk/HostContext.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Types.h"

// The report's blocks about one track or one sample description. Each is a
// new host block the caller owns, null when the host had none to give.
namespace reelwick {

// The key of a quality value's class: Least below 128, Low below 384,
// Normal below 640, High below 796, Most above.
const char* QualityKey(std::uint32_t quality);
// A quality value on the report's scale of 1 to 5.
std::int32_t QualityNumber(std::uint32_t quality);

// "Video track N:" with the track's length (the media's, or the movie's
// when both count in one scale and the movie ends first), formatted with
// `flags`, and its average rate: sampleCount samples over that length.
host::HostHandle DescribeVideoTrack(qt::Media media, qt::Movie movie, std::int32_t ordinal,
                                    std::int32_t descriptionCount, std::int32_t sampleCount, std::uint32_t flags,
                                    const host::MemoryServices* memory, const RateRecord& rate);

// "Video data block #j:" of an image description: size, compressor name,
// spatial quality and, when it has one, temporal quality.
host::HostHandle DescribeVideoData(qt::Handle imageDescription, std::int32_t index,
                                   const host::MemoryServices* memory, const RateRecord& rate);

// "Audio data block #j:" of a sound description of `media`: sample size,
// mono or stereo, rate (from the media's time scale where the description's
// field cannot hold it, as the file information says it) and the format's
// name.
host::HostHandle DescribeAudioData(qt::Media media, qt::Handle soundDescription, std::int32_t index,
                                   const host::MemoryServices* memory, const RateRecord& rate);

}  // namespace reelwick
