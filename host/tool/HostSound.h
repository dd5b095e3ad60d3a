#pragma once
#include <cstdint>
#include <string>

#include "host/HostSession.h"

// How the sound a host pulls is laid out, shared by the commands that read
// it (audio, sheet).
namespace reelwick::tool {

// Whether six channels reach the host as a 5.1 mix in its channel order
// (L R Ls Rs C LFE) rather than as six channels in stored order. The
// description states a channel count only; the rest the plug-in tells a
// host that takes several sequences: a 5.1 mix stays one sequence, while
// any other sound of more than two channels (six without a layout, 6.0,
// six mono tracks) goes one channel to a sequence. A tool run that offers
// no sequences asks once as a host that does, on an object of its own.
bool ReachesHostAsFiveOne(refhost::HostSession& session, const std::u16string& path, std::uint32_t channels,
                          bool multipleSequences);

// The host output channel that is channel `index` in WAV's order: a 5.1
// mix goes back to front left, front right, centre, LFE, back left, back
// right; anything else keeps the order the host got it in.
std::uint32_t HostChannelFor(bool fiveOne, std::uint32_t index);

}  // namespace reelwick::tool
