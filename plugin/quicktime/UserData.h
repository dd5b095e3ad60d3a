#pragma once
#include <cstdint>

#include "plugin/quicktime/Handles.h"
#include "media/movie/UserData.h"
#include "plugin/quicktime/Types.h"

// User data lists: typed items as stored in the file (big-endian payloads).
// Lists from GetMovieUserData and GetTrackUserData belong to their movie or
// track; lists from NewUserData and TCGetSourceRef belong to the caller,
// who hands them to DisposeUserData.
namespace reelwick::qt {

UserData GetMovieUserData(Movie movie);

OSErr NewUserData(UserData* userData);
// Disposes of a list the caller owns; a movie's or track's own list, or
// null, is left alone.
OSErr DisposeUserData(UserData userData);

std::int16_t CountUserDataType(UserData userData, OSType type);
// The type after `type` in the list (0: the first type); 0 when none is left.
OSType GetNextUserDataType(UserData userData, OSType type);
// The `index`-th (1-based) item of `type` into `data` (resized).
// userDataItemNotFound when there is none.
OSErr GetUserData(UserData userData, Handle data, OSType type, std::int32_t index);
// The same into a caller's buffer of `size` bytes; a larger item is cut to
// the buffer.
OSErr GetUserDataItem(UserData userData, void* data, std::int32_t size, OSType type, std::int32_t index);
// The text of a text item whose region (language) code is itlRegionTag,
// without a terminating zero.
OSErr GetUserDataText(UserData userData, Handle data, OSType type, std::int32_t index, std::int16_t itlRegionTag);

OSErr AddUserData(UserData userData, Handle data, OSType type);
OSErr AddUserDataText(UserData userData, Handle data, OSType type, std::int32_t index, std::int16_t itlRegionTag);
OSErr RemoveUserData(UserData userData, OSType type, std::int32_t index);

}  // namespace reelwick::qt

namespace reelwick::qt {
// A caller-owned list holding `list` (for calls that hand out copies);
// null when memory runs out.
UserData NewUserDataFrom(media::UserData list);
}  // namespace reelwick::qt

namespace reelwick::qt {
// Owns a caller-owned list (from NewUserData, TCGetSourceRef or
// TCGetTimeCodeAtTime) to the end of a scope.
struct UserDataHolder {
  UserData list = nullptr;
  UserDataHolder() = default;
  UserDataHolder(const UserDataHolder&) = delete;
  UserDataHolder& operator=(const UserDataHolder&) = delete;
  ~UserDataHolder() { DisposeUserData(list); }
};
}  // namespace reelwick::qt
