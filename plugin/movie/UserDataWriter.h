#pragma once
#include <cstdint>

#include <string>

#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/MovieStorage.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {

class Reelwick;

// The second copy of an importer's movie that a write changes: the file's
// storage is opened for reading and writing (taking the lock the file's
// writers share) and then the copy is read from the file; it is saved into
// the file, and disposed of (with the storage and the data reference)
// unless the caller takes the movie. A storage that cannot be opened
// makes Save fail.
class SavedMovieCopy {
 public:
  SavedMovieCopy() = default;
  ~SavedMovieCopy();
  SavedMovieCopy(const SavedMovieCopy&) = delete;
  SavedMovieCopy& operator=(const SavedMovieCopy&) = delete;

  // False when no movie could be opened at the path.
  bool Open(const std::u16string& path);
  qt::Movie Movie() const { return movie_; }
  // Saves the copy into its file, then closes the storage and disposes of
  // the data reference; true when the save succeeded.
  bool Save();
  // The copy, now the caller's.
  qt::Movie Release();

 private:
  void CloseStorage();

  qt::Movie movie_ = nullptr;
  qt::Handle dataRef_ = nullptr;
  qt::OSType dataRefType_ = 0;
  qt::DataHandler storage_ = nullptr;
};

// Writes one user-data item into the object's movie file (param2, a
// host::UserDataRecord: itemSize bytes of itemBuffer stored unchanged as
// item itemType; param1 is not read). Every item of that type is replaced
// by the new one. The write goes through a second copy of the movie opened
// from the object's path, saved into the file, which then becomes the
// object's movie with the time scale the old one had. Answers 0 (also when
// the host is the editing application, which keeps its own metadata, and
// nothing is written), 2 (the item could not be added or the file could
// not be saved: the file and the open movie stay as they were), 4 (no
// memory) or 16 (the copy could not be opened or has no user data).
std::int32_t SelSetUserData(Reelwick* object, void* param1, void* param2);

// Makes `saved` (a copy of the object's movie just saved into its file) the
// object's movie: it gets the old movie's time scale, the audio read from
// the old movie ends (the next read starts on the new one) and the old
// movie is disposed of.
void AdoptSavedMovie(Reelwick& object, qt::Movie saved);

}  // namespace reelwick
