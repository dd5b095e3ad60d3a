#pragma once
#include <cstdint>

#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {

class Reelwick;

// The size the frames are stored at: the image description's width and
// height, or its encoded width and height when it states both. Sets
// codedWidth and codedHeight of the object.
void ReadCodedSize(Reelwick& object, qt::Handle description);

// Whether the coded width stretched by the pixel aspect ratio, mapped
// through the track's matrix, lands exactly on the track's dimensions: the
// picture is then the coded frame shown wider or narrower, not a crop.
bool MatchesStretchedSize(const Reelwick& object, qt::Track track);

// When the movie shows a stretched coded frame, reports the coded size
// instead (the host applies the pixel aspect itself): for a plain or
// scaling matrix the movie box becomes the coded size, any other matrix
// forces the rendered path.
void AdjustFrameSize(Reelwick& object);

}  // namespace reelwick
