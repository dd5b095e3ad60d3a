#pragma once
#include <string>

#include "media/engine/Result.h"
#include "media/movie/Media.h"

namespace media {

class Movie;
class Track;

// The files other files point at. A movie's data references may name media
// in another file (a reference movie): by URL ('url ', absolute or relative
// to the movie's folder, file:// with no host or localhost, percent-encoded)
// or by alias record ('alis', its POSIX path, else its file name beside the
// movie). The movie is outside input, and so is what it names: a target may
// lie anywhere the user's files do, but it is opened only as a regular file
// and without waiting (DataFile::Open), and a reference that names no local
// file (another host, another scheme, a NUL inside, a name that is a path)
// names nothing to open.

// The path of the file `reference` names, for a movie at `moviePath`; ""
// when it names none that can be read here.
std::string ReferencedPath(const DataReference& reference, const std::string& moviePath);

// Whether every file the movie's enabled tracks take samples from can serve
// them: each of their data references that was resolved names a file that
// opened as a regular file and holds every byte its samples need. The
// first that cannot answers err::kCouldNotResolveDataRef, recorded as the
// thread's file failure (FileFailure.h) naming the target and why: missing,
// not a regular file, not readable, too short, or no local file at all.
// References left unresolved on purpose (kNewMovieDontResolveDataRefs) are
// not checked: nothing was to be opened. `problem`, when given, receives
// the track whose reference failed (null when none did).
Result CheckDataReferences(const Movie& movie, Track** problem = nullptr);

}  // namespace media
