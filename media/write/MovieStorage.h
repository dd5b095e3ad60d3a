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
class MovieStorage {
 public:
  // err::kFileNotFound, err::kIO (not writable, not a regular file).
  static Result Open(const std::string& path, std::unique_ptr<MovieStorage>& out);

  const std::string& Path() const { return file_.Path(); }

  // Saves `movie` (opened from this file) into the file. On success the
  // movie reads from the saved file: its file is reopened and the samples
  // edits added refer to their new place. err::kParam when the movie comes
  // from another file; err::kInvalidMovie when the file's boxes do not run
  // cleanly to its end in a way that lets a new box be found after them.
  Result Update(Movie& movie);

 private:
  WritableFile file_;
};

}  // namespace media
