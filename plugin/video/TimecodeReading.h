#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin/analysis/TimecodeValue.h"
#include "plugin/quicktime/Descriptions.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {

class Reelwick;

// The start of a timecode track: its timecode at the media time that movie
// time 0 shows, as the host is told it.
struct TrackTimecode {
  // frameCount, and the rate code and drop-frame flag of the definition's
  // rate. The count comes from the hours, minutes, seconds and frames at up
  // to 25 frames per second (the hours beyond the record's 8 bits from the
  // frame number), from the toolbox's frame number above.
  TimecodeValue value;
  qt::TimeCodeDef definition{};
  // The 'name' text of the track's source reference (the reel), empty when
  // the track names none.
  std::string reelName;
};

// Reads the start of a timecode track. False when the track has no media
// or the timecode query fails (a time outside the track's samples, a
// definition without frames per second, a sample that cannot be read); the
// caller decides what a definition with a zero frame duration or a negative
// count means. The reel name is read only when asked for.
bool ReadTrackTimecode(qt::Track track, bool withReelName, TrackTimecode& out);

// The start of a timecode track as the host is told it: HH:MM:SS:FF
// counted at the track's own frames per second (50 and 60 as well as 24, 25
// and 30), drop-frame labels (';' for every separator) where the definition
// asks for them at a multiple of 30, the hours wrapped into a day only when
// the definition has the 24-hour flag (otherwise 1864 hours read as 1864, as
// ffprobe reads them), and a '-' before a start that the definition allows
// to be negative. False without frames per second or when the text does not
// fit `capacity` with its NUL.
bool FormatTrackStart(const TrackTimecode& start, char* text, std::size_t capacity);

// The rate code and drop-frame flag of a timecode definition: the nearest
// whole rate of time scale over frame duration, 25 and 24 as themselves and
// everything else as 30 with the definition's drop-frame bit (29.97 and
// 23.976 material rounds to 30 and 24). frameDuration must not be 0.
void RateOfDefinition(const qt::TimeCodeDef& definition, TimecodeValue& value);

// An 8-bit text read as a decimal number the way the standard stream
// extraction reads it (leading blanks skipped, a sign, digits up to the
// first other character); 0 when no number can be read or it does not fit
// 32 bits.
std::int32_t ParseDecimal(const std::string& text);

// Selector 52: the start timecode and reel name of the open movie into the
// host's TimecodeRecord (param2; param1 is not read). The movie's own text
// items ('©TIM', '©TSC', '©TSZ', '©REL', '©COM') win; its first timecode
// track fills the track fields and whatever the items leave empty. Answers
// 0; 12 when the movie has no timecode track (the items are still read) or
// when its definition has no frame duration or its start is negative
// (nothing else is read then). Without a movie, 0 and the record untouched.
std::int32_t SelGetTimecode(Reelwick* object, void* param1, void* param2);

}  // namespace reelwick
