#include "media/write/FileWalk.h"


namespace media {

FileWalk WalkFile(const ByteSource& file, std::uint64_t fileSize) {
  FileWalk walk;
  std::uint64_t offset = 0;
  while (offset < fileSize) {
    if (fileSize - offset < 8) break;
    Box box;
    if (ReadTopLevelBox(file, offset, box) != err::kNone) break;
    // The source may have grown since `fileSize` was taken: the walk keeps
    // to that size, a box of size 0 too.
    const std::uint64_t remaining = fileSize - offset;
    if (box.toEnd) {
      // Set before the type is checked: a size-0 header of a type that is
      // not printable ends the walk unlisted but flagged, and a save over
      // it then fails its reachability check and undoes itself.
      box.size = remaining;
      walk.lastRunsToEnd = true;
    }
    if (box.size > remaining || !IsPrintableType(box.type)) break;
    walk.boxes.push_back(box);
    offset += box.size;
    if (walk.lastRunsToEnd) break;
  }
  walk.end = offset;
  walk.clean = offset == fileSize;
  return walk;
}

}  // namespace media
