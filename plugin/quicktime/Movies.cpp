/*
 * Opens movies by data reference or by file number, and reads and changes their time, rate, box,
 * tracks and hints. Both ways of opening end in OpenAtPath, which hands the caller a movie to be
 * freed with DisposeMovie. File numbers live in a table shared by all threads and guarded by
 * FilesLock. Many calls return a plain value or nothing, so they leave their result for
 * GetMoviesError through Answer; a few simple getters do not record one.
 */
#include "plugin/quicktime/Movies.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "media/movie/DataFile.h"
#include "media/movie/DataReferenceTargets.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "media/video/MoviePlayback.h"
#include "platform/quillon/Utf.h"
#include "plugin/quicktime/TimeValues.h"

namespace reelwick::qt {

namespace {

OSErr Answer(OSErr result) {
  media::SetMoviesError(result);
  return result;
}

// Accepts well-formed UTF-16 that is written as an absolute path. It looks only at the text and
// never at the disk.
bool ValidPath(const std::u16string& path) {
  if (path.empty()) return false;
  if (path.size() >= 4 && path.compare(0, 4, u"\\\\?\\") == 0) return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    char16_t c = path[i];
    if (c == 0) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate must be followed by a low one: D83D DE00 passes, D83D at the end of the
      // text does not.
      if (i + 1 >= path.size() || path[i + 1] < 0xDC00 || path[i + 1] > 0xDFFF) return false;
      // Steps over the low half, which the next round would otherwise reject as unpaired.
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  // Absolute: a POSIX root, or a drive or UNC root as the host's paths
  // may be written.
  if (path[0] == u'/') return true;
  // The separator is required: "C:\a" passes, while "C:a" is relative to the drive's current
  // directory and fails.
  if (path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/')) return true;
  // Two backslashes alone are not enough; at least one more character must follow.
  return path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\';
}

// On failure *movie is not written, so callers must clear it first, as both of them do.
OSErr OpenAtPath(const std::string& path, std::int16_t flags, Movie* movie) {
  std::unique_ptr<media::Movie> opened;
  OSErr result = media::OpenMovie(path, flags, opened);
  if (result != noErr) return Answer(result);
  opened->active = (flags & newMovieActive) != 0;
  *movie = opened.release();
  return Answer(noErr);
}

// Open movie files by reference number.
std::mutex& FilesLock() {
  // A static inside a function is built on first use, and C++ makes that construction thread-safe.
  static std::mutex lock;
  return lock;
}
// Maps a file number to its path. The reference it returns may be used only while FilesLock is
// held.
std::map<std::int16_t, std::string>& Files() {
  static std::map<std::int16_t, std::string> files;
  return files;
}

}  // namespace

OSErr QTNewDataReferenceFromFullPathCFString(CFStringRef path, std::int32_t, std::uint32_t, Handle* dataRef,
                                             OSType* dataRefType) {
  if (dataRef) *dataRef = nullptr;
  if (!path || !dataRef || !dataRefType) return Answer(paramErr);
  if (!ValidPath(path->characters)) return Answer(bdNamErr);
  // Checked above: the text holds no lone surrogate, so nothing is replaced.
  std::string bytes = quillon::utility::UTF16to8(path->characters);
  // The NUL is stored too, since DataReferencePath treats a handle without one as no path.
  Handle made = NewHandle(static_cast<Size>(bytes.size() + 1));
  if (!made) return Answer(memFullErr);
  std::memcpy(*made, bytes.c_str(), bytes.size() + 1);
  *dataRef = made;
  *dataRefType = AliasDataHandlerSubType;
  return Answer(noErr);
}

std::string DataReferencePath(Handle dataRef, OSType dataRefType) {
  if (!dataRef || dataRefType != AliasDataHandlerSubType) return {};
  Size size = GetHandleSize(dataRef);
  const char* bytes = *dataRef;
  // The search stops at the handle's size, so bytes without a NUL give an empty path and are not
  // read past their end. Anything after the first NUL is ignored.
  const void* end = std::memchr(bytes, 0, static_cast<std::size_t>(size));
  if (!end) return {};
  return std::string(bytes, static_cast<const char*>(end));
}

OSErr NewMovieFromDataRef(Movie* movie, std::int16_t flags, std::int16_t* id, Handle dataRef, OSType dataRefType) {
  // The outputs are cleared before the checks, so every failure below leaves a null movie.
  if (movie) *movie = nullptr;
  if (id) *id = 0;
  if (!movie || !dataRef) return Answer(paramErr);
  if (dataRefType != AliasDataHandlerSubType) return Answer(media::err::kNoHandler);
  std::string path = DataReferencePath(dataRef, dataRefType);
  if (path.empty()) return Answer(media::err::kInvalidDataRef);
  return OpenAtPath(path, flags, movie);
}

void c2pstrcpy(unsigned char* destination, const char* source) {
  if (!destination) return;
  std::size_t length = source ? std::strlen(source) : 0;
  // The length must fit in the one byte in front. A source of 300 characters is cut to 255, which
  // with the length byte fills the 256 bytes of FSSpec::name exactly. No terminating NUL is
  // written.
  if (length > 255) length = 255;
  destination[0] = static_cast<unsigned char>(length);
  if (length > 0) std::memmove(destination + 1, source, length);
}

OSErr OpenMovieFile(const FSSpec* file, std::int16_t* resRefNum, std::int8_t) {
  if (resRefNum) *resRefNum = 0;
  if (!file || !resRefNum) return Answer(paramErr);
  // Only a full path in the name is supported, and zero for both volume and directory is what
  // marks one.
  if (file->vRefNum != 0 || file->parID != 0) return Answer(media::err::kParam);
  // The first byte is the length and the text starts after it, so "/a" is stored as 2, '/', 'a'.
  std::string path(reinterpret_cast<const char*>(file->name + 1), file->name[0]);
  if (path.empty() || path.find('\0') != std::string::npos) return Answer(bdNamErr);
  // Opened only to learn whether the file can be read. The table keeps the path, and
  // NewMovieFromFile opens the file again from it.
  std::shared_ptr<media::DataFile> probe;
  OSErr result = media::DataFile::Open(path, probe);
  if (result != noErr) return Answer(result);
  // Taken after the file has been probed, so slow file access does not hold up other threads.
  std::lock_guard<std::mutex> guard(FilesLock());
  auto& files = Files();
  // Finds the lowest free number: with 1 and 3 in use the next file gets 2. A closed file's number
  // can therefore come back for another file.
  std::int16_t number = 1;
  while (files.count(number) && number < 0x7FFF) ++number;
  // The loop also stops at 0x7FFF without testing whether that number is free, so it is tested
  // here.
  if (files.count(number)) return Answer(media::err::kIO);  // every number in use
  files[number] = path;
  *resRefNum = number;
  return Answer(noErr);
}

OSErr NewMovieFromFile(Movie* movie, std::int16_t resRefNum, std::int16_t* resId, unsigned char* resName,
                       std::int16_t flags, bool* dataRefWasChanged) {
  if (movie) *movie = nullptr;
  if (resId) *resId = 0;
  if (resName) resName[0] = 0;
  if (dataRefWasChanged) *dataRefWasChanged = false;
  if (!movie) return Answer(paramErr);
  std::string path;
  {
    // The path is copied under the lock and the movie opened after it is released. A
    // CloseMovieFile on another thread cannot pull the string away, and opening does not block the
    // table.
    std::lock_guard<std::mutex> guard(FilesLock());
    auto found = Files().find(resRefNum);
    if (found == Files().end()) return Answer(-51);  // not an open file's number
    path = found->second;
  }
  return OpenAtPath(path, flags, movie);
}

OSErr CloseMovieFile(std::int16_t resRefNum) {
  std::lock_guard<std::mutex> guard(FilesLock());
  // erase returns how many entries it removed, so closing the same number twice answers -51 the
  // second time. Movies already opened from the number are not touched.
  return Answer(Files().erase(resRefNum) ? noErr : -51);
}

// Deleting null does nothing, and the recorded error stays as it was.
void DisposeMovie(Movie movie) { delete movie; }

OSErr GetMoviesError() { return media::MoviesError(); }

OSErr GetMovieStatus(Movie movie, Track* problemTrack) {
  if (problemTrack) *problemTrack = nullptr;
  if (!movie) return Answer(invalidMovie);
  // A local takes the track, so the library gets a valid pointer even when the caller passed none.
  media::Track* problem = nullptr;
  const OSErr result = media::CheckDataReferences(*movie, &problem);
  if (problemTrack) *problemTrack = problem;
  return Answer(result);
}

void SetMoviePlayHints(Movie movie, std::int32_t flags, std::int32_t flagsMask) {
  if (!movie) return void(Answer(invalidMovie));
  // Only bits in the mask change. With hints 0x100, flags 0x200000 and mask 0x200000 the result is
  // 0x200100; flags 0 with mask 0x100 would clear the first bit.
  movie->playHints = (movie->playHints & ~flagsMask) | (flags & flagsMask);
  Answer(noErr);
}

std::int32_t GetMoviePlayHints(Movie movie) { return movie ? movie->playHints : 0; }

void StopMovie(Movie movie) {
  if (!movie) return void(Answer(invalidMovie));
  // Only the rate changes; the current time stays where it is.
  movie->rate = 0;
  Answer(noErr);
}

void MoviesTask(Movie movie, std::int32_t /*maxMilliSecToUse*/) {
  // Without a movie the toolbox serves every active movie; the engine only
  // draws when asked for one, so there is nothing to do.
  if (!movie) return void(Answer(noErr));
  // A picture is drawn whole each time, however long it takes: a frame
  // request has nothing else to do meanwhile.
  Answer(media::video::DrawMovie(*movie));
}

void GoToBeginningOfMovie(Movie movie) { SetMovieTimeValue(movie, 0); }

void SetMovieTimeValue(Movie movie, TimeValue time) {
  if (!movie) return void(Answer(invalidMovie));
  // A negative time becomes 0. The movie's duration is not consulted, so a time past the end is
  // stored as given.
  movie->currentTime = time < 0 ? 0 : time;
  Answer(noErr);
}

TimeValue GetMovieTime(Movie movie, TimeRecord* now) {
  if (!movie) {
    Answer(invalidMovie);
    return 0;
  }
  // The record takes the movie's own time value together with its scale, while the return value
  // goes through ToTimeValue. With a null movie the record is not written.
  if (now) *now = TimeRecord{movie->currentTime, movie->TimeScale(), nullptr};
  Answer(noErr);
  return ToTimeValue(movie->currentTime);
}

// Records no error, so 0 can mean a stopped movie or a null one.
Fixed GetMovieRate(Movie movie) { return movie ? movie->rate : 0; }

void SetMovieRate(Movie movie, Fixed rate) {
  if (!movie) return void(Answer(invalidMovie));
  movie->rate = rate;
  Answer(noErr);
}

bool GetMovieActive(Movie movie) { return movie && movie->active; }

void SetMovieActive(Movie movie, bool active) {
  if (!movie) return void(Answer(invalidMovie));
  movie->active = active;
  Answer(noErr);
}

TimeScale GetMovieTimeScale(Movie movie) {
  Answer(movie ? noErr : invalidMovie);
  return movie ? movie->TimeScale() : 0;
}

void SetMovieTimeScale(Movie movie, TimeScale scale) {
  if (!movie) return void(Answer(invalidMovie));
  Answer(movie->SetTimeScale(scale));
}

TimeValue GetMovieDuration(Movie movie) {
  Answer(movie ? noErr : invalidMovie);
  return movie ? ToTimeValue(movie->Duration()) : 0;
}

TimeValue GetMoviePosterTime(Movie movie) {
  Answer(movie ? noErr : invalidMovie);
  return movie ? ToTimeValue(movie->posterTime) : 0;
}

void GetMovieBox(Movie movie, Rect* box) {
  if (!box) return void(Answer(paramErr));
  *box = Rect{};
  if (!movie) return void(Answer(invalidMovie));
  *box = movie->Box();
  Answer(noErr);
}

void SetMovieBox(Movie movie, const Rect* box) {
  // When both are null the movie is the one reported.
  if (!movie || !box) return void(Answer(movie ? paramErr : invalidMovie));
  Answer(movie->SetBox(*box));
}

void GetMovieMatrix(Movie movie, MatrixRecord* matrix) {
  // Unlike GetMovieBox, this leaves the output untouched on failure.
  if (!movie || !matrix) return void(Answer(movie ? paramErr : invalidMovie));
  *matrix = movie->matrix;
  Answer(noErr);
}

Fixed GetMoviePreferredRate(Movie movie) { return movie ? movie->preferredRate : 0; }

std::int32_t GetMovieTrackCount(Movie movie) {
  Answer(movie ? noErr : invalidMovie);
  return movie ? movie->TrackCount() : 0;
}

Track GetMovieIndTrack(Movie movie, std::int32_t index) {
  if (!movie) {
    Answer(invalidMovie);
    return nullptr;
  }
  Track track = movie->IndTrack(index);
  Answer(track ? noErr : badTrackIndex);
  return track;
}

Track GetMovieIndTrackType(Movie movie, std::int32_t index, OSType trackType, std::int32_t flags) {
  if (!movie) {
    Answer(invalidMovie);
    return nullptr;
  }
  Track track = movie->IndTrackType(index, trackType, flags);
  Answer(track ? noErr : badTrackIndex);
  return track;
}

Track GetMovieTrack(Movie movie, std::int32_t trackID) {
  if (!movie) {
    Answer(invalidMovie);
    return nullptr;
  }
  // The cast turns a negative ID into a large unsigned one, -1 into 4294967295, which is then
  // looked up like any other.
  Track track = movie->TrackById(static_cast<std::uint32_t>(trackID));
  Answer(track ? noErr : media::err::kTrackIDNotFound);
  return track;
}

void GetMovieNextInterestingTime(Movie movie, std::int16_t interestingTimeFlags, std::int16_t numMediaTypes,
                                 const OSType* whichMediaTypes, TimeValue time, Fixed rate,
                                 TimeValue* interestingTime, TimeValue* interestingDuration) {
  if (interestingTime) *interestingTime = -1;
  if (interestingDuration) *interestingDuration = 0;
  if (!movie) return void(Answer(invalidMovie));
  // A null list is fine when the count is 0. A negative count must be caught here, because the
  // cast to size_t below would make it enormous.
  if (numMediaTypes < 0 || (numMediaTypes > 0 && !whichMediaTypes)) return void(Answer(paramErr));
  std::int64_t found = -1, duration = 0;
  OSErr result = movie->NextInterestingTime(
      interestingTimeFlags, std::span<const OSType>(whichMediaTypes, static_cast<std::size_t>(numMediaTypes)), time,
      rate, &found, &duration);
  // The outputs are written whatever the result; found and duration start as -1 and 0, the same
  // values as the defaults above.
  if (interestingTime) *interestingTime = ToTimeValue(found);
  if (interestingDuration) *interestingDuration = ToTimeValue(duration);
  Answer(result);
}

void ConvertTimeScale(TimeRecord* time, TimeScale newScale) {
  if (!time || newScale <= 0) return void(Answer(paramErr));
  // The value must be converted before the scale is overwritten, since the old scale is an input.
  // A value of 300 at scale 600 becomes 15 at scale 30.
  time->value = media::Movie::ConvertTime(time->value, time->scale, newScale);
  time->scale = newScale;
  Answer(noErr);
}

void OffsetRect(Rect* rect, std::int16_t dh, std::int16_t dv) {
  if (!rect) return;
  // Both sides of an axis move by the same amount, which keeps the size: left 10 and right 50 with
  // dh 5 become 15 and 55.
  rect->left = static_cast<std::int16_t>(rect->left + dh);
  rect->right = static_cast<std::int16_t>(rect->right + dh);
  rect->top = static_cast<std::int16_t>(rect->top + dv);
  rect->bottom = static_cast<std::int16_t>(rect->bottom + dv);
}

std::int16_t GetMatrixType(const MatrixRecord* matrix) {
  // A null matrix counts as identity.
  return matrix ? media::ClassifyMatrix(*matrix) : media::kIdentityMatrixType;
}

OSErr TransformFixedPoints(const MatrixRecord* matrix, FixedPoint* points, std::int32_t count) {
  // Null points are accepted with a count of 0. The result is only returned here, not recorded for
  // GetMoviesError.
  if (!matrix || (!points && count > 0) || count < 0) return paramErr;
  return media::TransformPoints(*matrix, points, count) ? noErr : paramErr;
}

}  // namespace reelwick::qt
