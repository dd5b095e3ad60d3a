#pragma once
#include <string_view>

#include "plugin/quicktime/Types.h"
#include "plugin/quicktime/Movies.h"

namespace reelwick {

// The one way the plug-in opens a path as a movie, so every caller gets the
// movie opened alike: external data references resolved or not as the
// resolveDataRefs switch says, play hints for high quality unless the file
// is of the MPEG-4 family, and a retry through an FSSpec when the
// path itself is refused as a bad name (-37).
//
// On success *movie is the new movie, owned by the caller; when dataRef
// and dataRefType are given they receive the movie's data reference (the
// caller disposes of it; null after the FSSpec retry, which
// makes none). Answers 0 or the engine's 16-bit error; -1 when the path
// could not be made into a string at all.
qt::OSErr OpenMovieAtPath(std::u16string_view path, qt::Movie* movie, qt::Handle* dataRef = nullptr,
                          qt::OSType* dataRefType = nullptr);

}  // namespace reelwick
