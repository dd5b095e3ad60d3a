#pragma once
#include <cstdint>

#include "plugin/hostsdk/Records.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {

class Reelwick;

// Pulling the file's sound for the host: float samples per channel, by
// range or sequentially, through a read-ahead buffer of 8192 frames per
// channel that belongs to the importer object. The description decides the
// rate, length, channel count and channel mode; this only reads them.

// The host's audio selectors. The record's object field names the importer.
std::int32_t SelGetAudio(Reelwick* object, host::AudioRequestRecord* record);
std::int32_t SelResetAudio(Reelwick* object, host::AudioRequestRecord* record);
std::int32_t SelGetNextAudio(Reelwick* object, host::AudioRequestRecord* record);

// The common read: `size` frames from `position` (negative: where the
// previous read stopped) into the record's buffers, silence past the end.
// 0, 1 for a position beyond the end, 2 without a movie, or the toolbox's
// error unchanged.
std::int32_t ReadAudioRange(Reelwick& object, host::AudioRequestRecord& record);

// Refills the read-ahead buffer with the frames from `position`; `completed`
// and `endPosition` report that the extraction reached its end (or failed)
// and where.
qt::OSStatus FillAudioBuffer(Reelwick& object, std::int64_t position, bool& completed, std::int64_t& endPosition);

// Copies what the read-ahead buffer holds at `position` into the host's
// buffers at `outputOffset`, moving all three on.
void CopyFromAudioBuffer(Reelwick& object, float* const* buffers, std::int64_t& position, std::int64_t& remaining,
                         std::int64_t& outputOffset);

// Allocates the read-ahead buffer for the current channel count if there is
// none; false when there is still none.
bool AllocateAudioBufferList(Reelwick& object);

// The 5.1 map from host output channel (L R Ls Rs C LFE) to extracted
// channel, from the channel layout; other layouts leave it as it is.
void BuildChannelMap(Reelwick& object);

// Ends the extraction and frees the read-ahead buffer (the close path, under
// the global critical section); the next read makes them again.
void ReleaseAudio(Reelwick& object);

}  // namespace reelwick
