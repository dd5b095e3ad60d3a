#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "media/engine/Result.h"
#include "media/movie/Movie.h"
#include "media/write/WritableFile.h"

namespace media {

// A movie file opened for saving movies into it. Saving never gives up the
// movie already in the file before the new one is on disk: sample data
// added by edits and the new movie box go into free space that fits or at
// the end, are flushed, and only then is every older movie box turned into
// free space and flushed again. A save cut short at any point leaves a file
// that opens with the old movie or the new one; a save that fails undoes
// what it wrote and reports the failure.
//
// Two writers never save over each other: the storage holds the file's
// writer lock (Tessel::FileLock) from Open until it ends, so a writer that
// opens its storage before it reads the movie has the file to itself for
// its whole read, change and save. A save also checks that the file still
// holds the movie box its movie was read from, and an undo puts back or
// cuts only bytes as the save itself left them.
class MovieStorage {
 public:
  // Opens the file for writing and takes its lock, waiting a few seconds
  // for another writer to finish. err::kFileNotFound, err::kNotAFile,
  // err::kPermission, err::kFileLocked, err::kWriteProtected,
  // err::kFileBusy (another writer kept the lock), err::kIO.
  static Result Open(const std::string& path, std::unique_ptr<MovieStorage>& out);

  const std::string& Path() const { return file_.Path(); }

  // Saves `movie` (opened from this file) into the file. On success the
  // movie reads from the saved file: its file is reopened and the samples
  // edits added refer to their new place. err::kParam when the movie comes
  // from another file; err::kStaleEditState, writing nothing, when the
  // file's movie box is no longer the one the movie was read from;
  // err::kNotAMovieFile when the file holds no movie box (a raw DV stream);
  // err::kInvalidMovie when the file's boxes do not run cleanly to its end
  // in a way that lets a new box be found after them; err::kDiskFull and
  // the other file-system codes when a write fails.
  Result Update(Movie& movie);

 private:
  Result Save(Movie& movie);
  WritableFile file_;
};

}  // namespace media
