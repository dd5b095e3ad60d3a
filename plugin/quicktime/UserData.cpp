/*
 * Gives toolbox-style access to the engine's lists of typed items, whether a list belongs to a
 * movie or track or was made for a caller. NewUserDataFrom records each list it makes in a set
 * guarded by a lock, and DisposeUserData deletes only what it finds there. Items are copied out to
 * the caller's handle or buffer, so the results do not depend on what later happens to the list.
 */
#include "plugin/quicktime/UserData.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "media/movie/Movie.h"

namespace reelwick::qt {

namespace {

// Lists the caller owns; anything else handed to DisposeUserData belongs
// to a movie or track and is left alone.
std::mutex& OwnedLock() {
  static std::mutex lock;
  return lock;
}
std::set<media::UserData*>& Owned() {
  static std::set<media::UserData*> owned;
  return owned;
}

OSErr Answer(OSErr result) {
  media::SetMoviesError(result);
  return result;
}

}  // namespace

UserData GetMovieUserData(Movie movie) {
  media::SetMoviesError(movie ? noErr : invalidMovie);
  return movie ? &movie->userData : nullptr;
}

// Sets no movie error itself; callers turn a null result into memFullErr.
UserData NewUserDataFrom(media::UserData list) {
  auto* made = new (std::nothrow) media::UserData(std::move(list));
  if (!made) return nullptr;
  std::lock_guard<std::mutex> guard(OwnedLock());
  Owned().insert(made);
  return made;
}

OSErr NewUserData(UserData* userData) {
  if (!userData) return Answer(paramErr);
  *userData = NewUserDataFrom(media::UserData{});
  return Answer(*userData ? noErr : memFullErr);
}

OSErr DisposeUserData(UserData userData) {
  if (!userData) return Answer(noErr);
  {
    std::lock_guard<std::mutex> guard(OwnedLock());
    // The erase both tests ownership and ends it, so a second call with the same pointer deletes
    // nothing, unless a new list has since been made at that address.
    if (Owned().erase(userData) == 0) return Answer(noErr);
  }
  delete userData;
  return Answer(noErr);
}

std::int16_t CountUserDataType(UserData userData, OSType type) {
  if (!userData) return 0;
  // Capped because the result has 16 bits: 40000 items would otherwise come out as -25536.
  return static_cast<std::int16_t>(std::min<std::int32_t>(userData->Count(type), 0x7FFF));
}

OSType GetNextUserDataType(UserData userData, OSType type) {
  if (!userData) return 0;
  std::int32_t types = userData->CountTypes();
  if (type == 0) return userData->IndType(1);
  // Stops before the last type, which has no successor; it ends in the 0 below, as does a type not
  // in the list. With three types, asking after the second matches at i = 2 and returns the third.
  for (std::int32_t i = 1; i < types; ++i) {
    if (userData->IndType(i) == type) return userData->IndType(i + 1);
  }
  return 0;
}

OSErr GetUserData(UserData userData, Handle data, OSType type, std::int32_t index) {
  if (!userData) return Answer(paramErr);
  const auto* item = userData->Find(type, index);
  if (!item) return Answer(userDataItemNotFound);
  // With a null handle the call only tells whether the item exists.
  if (data && !SetHandleBytes(data, item->data.data(), item->data.size())) return Answer(memFullErr);
  return Answer(noErr);
}

OSErr GetUserDataItem(UserData userData, void* data, std::int32_t size, OSType type, std::int32_t index) {
  if (!userData || size < 0 || (size > 0 && !data)) return Answer(paramErr);
  const auto* item = userData->Find(type, index);
  if (!item) return Answer(userDataItemNotFound);
  // A 10-byte item asked for with size 4 yields its first 4 bytes and still noErr, so the caller
  // is not told of the cut. Size 0 copies nothing and only tests for the item.
  std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(size), item->data.size());
  if (count > 0) BlockMoveData(item->data.data(), data, static_cast<Size>(count));
  return Answer(noErr);
}

OSErr GetUserDataText(UserData userData, Handle data, OSType type, std::int32_t index, std::int16_t itlRegionTag) {
  if (!userData || !data) return Answer(paramErr);
  std::string text;
  OSErr result = userData->GetText(type, index, itlRegionTag, text);
  if (result != noErr) return Answer(result);
  if (!SetHandleBytes(data, text.data(), text.size())) return Answer(memFullErr);
  return Answer(noErr);
}

OSErr GetMovieMetaDataItem(Movie movie, Handle data, OSType type) {
  if (!movie) return Answer(invalidMovie);
  const media::MetadataItem* item = movie->metadata.FindKeyed(type);
  if (!item) return Answer(userDataItemNotFound);
  // The kinds of a 'data' value that are UTF-8 text.
  constexpr std::uint32_t kUtf8 = 1, kUtf8Sort = 4;
  // The length field of a classic text entry has 16 bits, so longer text cannot be wrapped as one
  // and goes out below as plain bytes.
  if ((item->kind == kUtf8 || item->kind == kUtf8Sort) && item->value.size() <= 0xFFFF) {
    // A scratch list lays the text out as a stored text item, and its single item is then copied
    // whole.
    media::UserData entry;
    if (entry.AddText(type, 1, 0, item->value) != noErr) return Answer(paramErr);
    const auto& bytes = entry.Items().front().data;
    if (data && !SetHandleBytes(data, bytes.data(), bytes.size())) return Answer(memFullErr);
    return Answer(noErr);
  }
  if (data && !SetHandleBytes(data, item->value.data(), item->value.size())) return Answer(memFullErr);
  return Answer(noErr);
}

OSErr AddUserData(UserData userData, Handle data, OSType type) {
  if (!userData || !data) return Answer(paramErr);
  // The list gets its own copy of the bytes, so the handle stays the caller's to reuse or dispose
  // of.
  std::vector<std::uint8_t> bytes(*data, *data + GetHandleSize(data));
  userData->Add(type, std::move(bytes));
  return Answer(noErr);
}

OSErr AddUserDataText(UserData userData, Handle data, OSType type, std::int32_t index, std::int16_t itlRegionTag) {
  if (!userData || !data) return Answer(paramErr);
  auto* begin = reinterpret_cast<const std::uint8_t*>(*data);
  return Answer(userData->AddText(type, index, itlRegionTag,
                                  std::span<const std::uint8_t>(begin, static_cast<std::size_t>(GetHandleSize(data)))));
}

OSErr RemoveUserData(UserData userData, OSType type, std::int32_t index) {
  if (!userData) return Answer(paramErr);
  return Answer(userData->Remove(type, index));
}

}  // namespace reelwick::qt
