#include "plugin/movie/UserDataReader.h"

#include <algorithm>

#include "platform/tessel/CriticalSection.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/hostsdk/UserDataRecord.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/UserData.h"

namespace reelwick {

namespace {

// Reverses the `width` bytes at `offset` in place.
void Reverse(std::uint8_t* bytes, std::int32_t offset, std::int32_t width) {
  std::reverse(bytes + offset, bytes + offset + width);
}

using qt::HandleHolder;

}  // namespace

void FixUserDataByteOrder(std::uint32_t type, std::uint8_t* bytes, std::int32_t size) {
  if (bytes == nullptr) return;
  if (type == qt::FourCC("Fiel") || type == qt::FourCC("ALFA")) {
    if (size < 6) return;
    Reverse(bytes, 0, 2);
    Reverse(bytes, 2, 4);
  } else if (type == qt::FourCC("FIEL")) {
    if (size < 18) return;
    Reverse(bytes, 0, 4);
    Reverse(bytes, 4, 2);
    Reverse(bytes, 6, 4);
    Reverse(bytes, 10, 4);
    Reverse(bytes, 14, 4);
  }
}

std::int32_t SelGetUserData(Reelwick* object, void* /*param1*/, void* param2) {
  Tessel::CriticalSectionLock lock(GlobalCriticalSection());
  auto* record = static_cast<host::UserDataRecord*>(param2);
  if (object == nullptr || record == nullptr || object->movie == nullptr) return rc::userdata::kNoItem;
  qt::UserData userData = qt::GetMovieUserData(object->movie);
  if (userData == nullptr) return rc::userdata::kNoItem;

  HandleHolder item;
  item.handle = qt::NewHandle(0);
  if (item.handle == nullptr) return rc::userdata::kNoMemory;
  // An item of the user-data list comes first; the movie's keyed metadata
  // answers the types the list does not hold (a key's number, or the
  // classic type of a well-known key: qt::GetMovieMetaDataItem).
  if (qt::GetUserData(userData, item.handle, record->itemType, 1) != qt::noErr &&
      qt::GetMovieMetaDataItem(object->movie, item.handle, record->itemType) != qt::noErr) {
    return rc::userdata::kNoItem;
  }

  const std::int32_t size = qt::GetHandleSize(item.handle);
  if (record->itemBuffer != nullptr && record->itemSize != 0) {
    if (size > record->itemSize) return rc::userdata::kBufferTooSmall;
    auto* bytes = reinterpret_cast<std::uint8_t*>(*item.handle);
    FixUserDataByteOrder(record->itemType, bytes, size);
    qt::BlockMove(bytes, record->itemBuffer, size);
  }
  record->itemSize = size;
  return 0;
}

}  // namespace reelwick
