#pragma once
#include <cstdint>

#include "plugin/quicktime/Types.h"

namespace reelwick {

// What one file-information call learns or decides that the importer object
// does not keep: the record is filled from the object and from this.
struct DescribeCall {
  qt::TimeValue posterTime = 0;  // in frames once the picture is described
  bool isMpegFile = false;
  bool has3DTrack = false;
  bool isDV = false;
  // DV without its own field information is bottom field first.
  bool bottomFieldFirst = false;
  // The sound is offered as one mono sequence per channel; this call asked
  // for sequence `audioSingleChannelIndex`.
  bool splitSequence = false;
  // The frame-table answer when the native-decode check passed: 1 or 0;
  // -1 leaves the record's field as the host filled it.
  std::int32_t frameTable = -1;
};

}  // namespace reelwick
