/*
 * Opens an importer object's movie at most once and reports whether it holds one. SelOpenFile
 * takes the global lock and acquires the suites, then leaves the work to OpenIfNeeded, which
 * stores path and movie only after the open succeeded.
 */
#include "plugin/movie/OpenFile.h"

#include "platform/tessel/CriticalSection.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/movie/OpenMovieAtPath.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/Movies.h"

namespace reelwick {

qt::OSErr OpenIfNeeded(Reelwick& object, const char16_t* path) {
  // An open movie answers before path is looked at, so a null path is an error only when something
  // has to be opened.
  if (object.movie != nullptr) return qt::noErr;
  if (path == nullptr) return qt::paramErr;
  qt::Movie movie = nullptr;
  const qt::OSErr err = OpenMovieAtPath(path, &movie);
  if (err == qt::noErr) {
    object.path = path;
    object.movie = movie;
    // Kept before the movie is rescaled: durations in the file were rounded
    // to this scale.
    if (movie != nullptr) object.storedMovieTimeScale = qt::GetMovieTimeScale(movie);
    if (object.movieTimeScale != 0 && movie != nullptr) qt::SetMovieTimeScale(movie, object.movieTimeScale);
  }
  return err;
}

std::int32_t SelOpenFile(Reelwick* object, host::HostContext* /*context*/, void* param1, void* param2) {
  Tessel::CriticalSectionLock lock(GlobalCriticalSection());
  auto* opened = static_cast<std::int32_t*>(param1);
  auto* record = static_cast<host::OpenRecord*>(param2);
  if (object == nullptr || record == nullptr) {
    if (opened != nullptr) *opened = 0;
    return qt::paramErr;
  }
  object->AcquireSuites();
  const qt::OSErr err = OpenIfNeeded(*object, record->path);
  object->fileRef = record->fileRef;
  // Both tests count: an open that answers noErr but gives a null movie still reports 0.
  if (opened != nullptr) *opened = (err == qt::noErr && object->movie != nullptr) ? 1 : 0;
  return static_cast<std::int32_t>(err);
}

}  // namespace reelwick
