#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/movie/UserDataWriter.h"

#include "platform/tessel/CriticalSection.h"
#include "platform/tessel/PathUtils.h"
#include "platform/tessel/StringUtils.h"
#include "platform/vlt/Application.h"
#include "plugin/audio/AudioImport.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/UserDataRecord.h"
#include "plugin/movie/OpenMovieAtPath.h"
#include "plugin/quicktime/CoreFoundation.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/UserData.h"

namespace reelwick {

namespace {

// Read and write access.
constexpr std::int32_t kStorageFlags = qt::kDataHCanRead | qt::kDataHCanWrite;

using qt::HandleHolder;

}  // namespace


SavedMovieCopy::~SavedMovieCopy() {
  CloseStorage();
  qt::DisposeMovie(movie_);
}

bool SavedMovieCopy::Open(const std::u16string& path) {
  // The file's storage, and with it the lock its writers share, is opened
  // before the copy is read: no other writer can then save into the file
  // between this read and this save, so neither save can throw the other's
  // change away. A storage that cannot be opened (or locked) makes Save
  // fail; the copy is still read, as opening is not a reason to stop yet.
  const std::string bytes =
      Tessel::MakeStdString(Tessel::PathUtils::Win::StripUNC(Tessel::PathUtils::ToNormalizedPath(path)));
  qt::CFURLRef url = qt::CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::int64_t>(bytes.size()), false);
  if (url != nullptr) {
    qt::QTNewDataReferenceFromCFURL(url, 0, &dataRef_, &dataRefType_);
    qt::CFRelease(url);
  }
  if (dataRef_ != nullptr) qt::OpenMovieStorage(dataRef_, dataRefType_, kStorageFlags, &storage_);
  if (OpenMovieAtPath(path, &movie_) != qt::noErr || movie_ == nullptr) {
    qt::DisposeMovie(movie_);
    movie_ = nullptr;
    CloseStorage();
    return false;
  }
  return true;
}

bool SavedMovieCopy::Save() {
  bool saved = storage_ != nullptr && qt::UpdateMovieInStorage(movie_, storage_) == qt::noErr;
  CloseStorage();
  return saved;
}

qt::Movie SavedMovieCopy::Release() {
  qt::Movie movie = movie_;
  movie_ = nullptr;
  return movie;
}

void SavedMovieCopy::CloseStorage() {
  qt::CloseMovieStorage(storage_);
  storage_ = nullptr;
  qt::DisposeHandle(dataRef_);
  dataRef_ = nullptr;
}

void AdoptSavedMovie(Reelwick& object, qt::Movie saved) {
  if (object.movie != nullptr) qt::SetMovieTimeScale(saved, qt::GetMovieTimeScale(object.movie));
  // The audio extraction reads from the movie it was made on; it must not
  // outlive it.
  ReleaseAudio(object);
  qt::DisposeMovie(object.movie);
  object.movie = saved;
}

std::int32_t SelSetUserData(Reelwick* object, void* /*param1*/, void* param2) {
  Tessel::CriticalSectionLock lock(GlobalCriticalSection());
  if (VLT::GetApplicationType() == VLT::ApplicationType::Editor) return 0;
  auto* record = static_cast<host::UserDataRecord*>(param2);
  if (object == nullptr || record == nullptr || (record->itemSize > 0 && record->itemBuffer == nullptr)) {
    return rc::userdata::kWriteFailed;
  }
  // No handle has a negative size.
  if (record->itemSize < 0) return rc::userdata::kNoMemory;

  HandleHolder item;
  item.handle = qt::NewHandle(record->itemSize);
  if (item.handle == nullptr) return rc::userdata::kNoMemory;
  if (record->itemSize > 0) qt::BlockMove(record->itemBuffer, *item.handle, record->itemSize);

  SavedMovieCopy copy;
  if (!copy.Open(object->path)) return rc::userdata::kNoCopy;
  qt::UserData userData = qt::GetMovieUserData(copy.Movie());
  if (userData == nullptr) return rc::userdata::kNoCopy;
  // The item replaces every item of its type.
  while (qt::RemoveUserData(userData, record->itemType, 1) == qt::noErr) {
  }
  // Saving a copy whose new item could not be added would take the old
  // items out of the file and put nothing in their place.
  if (qt::AddUserData(userData, item.handle, record->itemType) != qt::noErr) return rc::userdata::kWriteFailed;
  if (!copy.Save()) return rc::userdata::kWriteFailed;
  AdoptSavedMovie(*object, copy.Release());
  return 0;
}

}  // namespace reelwick
