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

// The keyed metadata of a movie's 'meta' box (a 'keys' list beside 'ilst',
// what phones and cameras write) is not in its user-data list: QuickTime
// keeps it apart, and so a save of the user data leaves it as it was. This
// reads one of its items under a user-data type into `data` (resized), so
// that a reader of user data reaches it without a second interface:
//  - a type whose top byte is zero names a key by its number (the type the
//    file stores the item under: 1 for the first key of 'keys');
//  - a classic user-data type names the well-known key of the same meaning
//    ('©mak' com.apple.quicktime.make, '©mod' model, '©swr' software, '©day'
//    creationdate, '©xyz' location.ISO6709, '©nam' title, ...).
// A text value comes as one text entry in region 0 (English or
// unspecified), as the text of an 'ilst' does in the user data; any other
// value as its bytes. userDataItemNotFound when no keyed item answers.
OSErr GetMovieMetaDataItem(Movie movie, Handle data, OSType type);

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
