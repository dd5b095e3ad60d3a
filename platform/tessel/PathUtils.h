#pragma once
#include <string>
#include <string_view>

namespace Tessel::PathUtils {

// The long-path prefix a normalised path carries, as on Windows.
inline constexpr std::u16string_view kLongPathPrefix = u"\\\\?\\";

// An absolute, lexically normal path with the long-path prefix in front:
// a relative path is taken from the current directory, repeated separators
// are merged and "." and ".." components resolved (".." at the root stays at
// the root). Nothing on disk is consulted, so a missing file normalises too.
// An empty path stays empty.
std::u16string ToNormalizedPath(std::u16string_view path);

// The extension of the last path component, without its dot; empty when the
// component has no dot (a leading dot of a hidden file's name counts as one).
std::u16string GetExtensionPart(std::u16string_view path);

// Whether something (a file, a folder) exists at the path as the file
// calls take it. An empty path, or one that holds a NUL, names nothing.
bool ExistsOnDisk(std::u16string_view path);

namespace Win {
// Turns a long-path form back into the form ordinary file calls take:
// "\\?\UNC\server\share..." becomes "\\server\share...", any other
// "\\?\..." loses the prefix. Other paths come back unchanged.
std::u16string StripUNC(std::u16string_view path);
}  // namespace Win

}  // namespace Tessel::PathUtils
