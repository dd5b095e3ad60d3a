#pragma once
#include <cstdint>
#include <vector>

#include "media/movie/Box.h"
#include "media/movie/ByteSource.h"

namespace media {

// The top-level boxes from the start of the file, and where the walk
// stopped: at the file's end when every box is whole.
struct FileWalk {
  std::vector<Box> boxes;  // headers only: no payload is read
  std::uint64_t end = 0;
  bool clean = false;
  bool lastRunsToEnd = false;  // the last box has size 0
};

// Walks the first `fileSize` bytes of `file`. The walk stops, without a
// failure, at the first header that is cut, unreadable, smaller than
// itself, runs past `fileSize` or has a type that is not printable, and
// after a box of size 0 (which takes the rest of the file). A save builds
// on every box it lists and treats what follows as no box's.
FileWalk WalkFile(const ByteSource& file, std::uint64_t fileSize);

}  // namespace media
