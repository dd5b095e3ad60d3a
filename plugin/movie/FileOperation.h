#pragma once
#include <cstdint>
#include <string>

namespace reelwick {

class Reelwick;

// Copies or moves the file behind an importer object and makes the object
// follow it (param1, a host::FileOperationRecord). A copy without an object
// just copies. After a copy or move the object's movie is the one at the
// target; the object's path stays as it was. Answers 0 on success, 4 for a
// move asked without an object, 14 when no movie is open, or the copy or
// move failed, or the target did not open as a movie: then the target is
// removed (a moved file is first moved back, so it is never lost) and the
// object's movie is opened again from the source.
std::int32_t SelFileOperation(void* param1);

// File copies, moves and removals by host path (NUL-terminated UTF-16). A
// copy is made under a temporary name beside the target, flushed and then
// renamed over it, so a failed copy leaves the target as it was; a move is
// a rename, or a copy and a removal across file systems.
bool CopyFileAtPath(const std::u16string& source, const std::u16string& target);
bool MoveFileAtPath(const std::u16string& source, const std::u16string& target);
bool DeleteFileAtPath(const std::u16string& path);

}  // namespace reelwick
