#pragma once

#include "plugin/entry/Reelwick.h"

namespace reelwick {

// What the scan learns that only the description in progress needs.
struct TrackScanResult {
  bool isMpegFile = false;  // an 'MPEG' track was seen
  bool has3DTrack = false;  // a 'qd3d' track was seen
};

// Chooses the tracks the plug-in works with, on a movie just opened for
// description: the first enabled video track, the enabled audible sound
// tracks (up to 31), the movie time scale from the finest video media time
// scale (doubled until it reaches 600, so frame times stay whole). A text
// track is disabled when the chosen video track names chapters, so the
// chapter titles are not drawn over the picture. Track order matters: an
// 'MPEG' track clears hasAudio that an earlier sound track set.
TrackScanResult ScanTracks(Reelwick& object);

}  // namespace reelwick
