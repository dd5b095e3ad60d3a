#pragma once
#include <cstdint>

#include "plugin/hostsdk/HostContext.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {

class Reelwick;

// Tells the host what the file holds (selector 37): param1 is the path
// record, param2 the host's file-information record. The file is described
// once per object and the description kept; every call copies it into the
// record. Answers 0; 18 or 19 when the sound is offered as one mono
// sequence per channel (19 for the last); 2, 9 or 300 for a toolbox error
// after opening; 6 when the file has neither picture nor usable sound; 9
// without a decoder for the video; -2010 (the movie is damaged) when a
// picture or sound description states what no file can hold (a depth of
// -24296, 65535 channels); or the open's own error.
std::int32_t SelGetInfo(Reelwick* object, host::HostContext* context, void* param1, void* param2);

}  // namespace reelwick
