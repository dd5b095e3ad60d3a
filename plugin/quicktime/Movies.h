#pragma once
#include <cstdint>
#include <string>

#include "plugin/quicktime/CoreFoundation.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Types.h"

// Opening, describing and walking movies.
namespace reelwick::qt {

// Creation flags.
constexpr std::int16_t newMovieActive = 1 << 0;
constexpr std::int16_t newMovieDontResolveDataRefs = 1 << 2;

// Play hints.
constexpr std::int32_t hintsHighQuality = 0x100;
constexpr std::int32_t hintsAllowDynamicResize = 0x200000;

// GetMovieNextInterestingTime flags.
constexpr std::int16_t nextTimeMediaSample = 1 << 0;
constexpr std::int16_t nextTimeMediaEdit = 1 << 1;
constexpr std::int16_t nextTimeTrackEdit = 1 << 2;
constexpr std::int16_t nextTimeSyncSample = 1 << 3;
constexpr std::int16_t nextTimeStep = 1 << 4;
constexpr std::int16_t nextTimeEdgeOK = 1 << 14;

// GetMovieIndTrackType flags.
constexpr std::int32_t movieTrackMediaType = 1 << 0;
constexpr std::int32_t movieTrackCharacteristic = 1 << 1;
constexpr std::int32_t movieTrackEnabledOnly = 1 << 2;

constexpr OSType VisualMediaCharacteristic = FourCC("eyes");
constexpr OSType AudioMediaCharacteristic = FourCC("ears");
constexpr OSType VideoMediaType = FourCC("vide");
constexpr OSType SoundMediaType = FourCC("soun");
constexpr OSType TimeCodeMediaType = FourCC("tmcd");
constexpr OSType TextMediaType = FourCC("text");
constexpr OSType MPEGMediaType = FourCC("MPEG");

// The data reference type of a reference to a file by its full path.
constexpr OSType AliasDataHandlerSubType = FourCC("alis");
constexpr std::int32_t kQTNativeDefaultPathStyle = -1;

// A data reference to the file at `path` (an absolute path). bdNamErr
// (-37) for a path that cannot name a file: empty, relative, holding a NUL
// or an unpaired surrogate, or starting with the long-path prefix "\\?\".
// The file need not exist.
OSErr QTNewDataReferenceFromFullPathCFString(CFStringRef path, std::int32_t pathStyle, std::uint32_t flags,
                                             Handle* dataRef, OSType* dataRefType);
// The path a file data reference names (UTF-8); empty when it is not one.
std::string DataReferencePath(Handle dataRef, OSType dataRefType);

// Opens the movie a data reference names. *movie is null on failure.
OSErr NewMovieFromDataRef(Movie* movie, std::int16_t flags, std::int16_t* id, Handle dataRef, OSType dataRefType);

// The FSSpec path: a length-prefixed name which, with volume 0
// and directory 0, is a path in the system's multibyte code page (UTF-8).
struct FSSpec {
  std::int16_t vRefNum = 0;
  std::int32_t parID = 0;
  unsigned char name[256] = {};
};
// C string to length-prefixed string, cut to 255 bytes.
void c2pstrcpy(unsigned char* destination, const char* source);
constexpr std::int8_t fsRdPerm = 1;
// Opens the file for reading; fnfErr when it is missing, bdNamErr for an
// empty name. The reference number stays valid until CloseMovieFile.
OSErr OpenMovieFile(const FSSpec* file, std::int16_t* resRefNum, std::int8_t permission);
OSErr NewMovieFromFile(Movie* movie, std::int16_t resRefNum, std::int16_t* resId, unsigned char* resName,
                       std::int16_t flags, bool* dataRefWasChanged);
OSErr CloseMovieFile(std::int16_t resRefNum);

void DisposeMovie(Movie movie);
// The latest result of a movie call on this thread.
OSErr GetMoviesError();
// Whether the movie's enabled tracks can be played from what their data
// references name: couldNotResolveDataRef when one names a file that is
// missing, is not a regular file, cannot be read or is too short for its
// samples, or names no file of this machine (the file failure recorded on
// the thread names it and says why), with that track in *problemTrack
// (when given); noErr otherwise, and for references the movie was opened
// without resolving.
OSErr GetMovieStatus(Movie movie, Track* problemTrack);

void SetMoviePlayHints(Movie movie, std::int32_t flags, std::int32_t flagsMask);
// The hints set so far (the engine only records them).
std::int32_t GetMoviePlayHints(Movie movie);

void StopMovie(Movie movie);
// Draws the movie's picture at its current time into the world it is pointed
// at (SetMovieGWorld), scaled to the movie box; a movie pointed at a window
// port or at nothing draws nothing. GetMoviesError tells whether the picture
// could be made: noCodecErr without a decoder, codecErr for a sample that
// does not decode, the file's error for one that cannot be read; the world
// is left as it was then.
void MoviesTask(Movie movie, std::int32_t maxMilliSecToUse);
void GoToBeginningOfMovie(Movie movie);
void SetMovieTimeValue(Movie movie, TimeValue time);
TimeValue GetMovieTime(Movie movie, TimeRecord* now);
Fixed GetMovieRate(Movie movie);
void SetMovieRate(Movie movie, Fixed rate);
bool GetMovieActive(Movie movie);
void SetMovieActive(Movie movie, bool active);

TimeScale GetMovieTimeScale(Movie movie);
// Converts the movie's edits, poster and current time to the new scale.
void SetMovieTimeScale(Movie movie, TimeScale scale);
TimeValue GetMovieDuration(Movie movie);
TimeValue GetMoviePosterTime(Movie movie);
void GetMovieBox(Movie movie, Rect* box);
void SetMovieBox(Movie movie, const Rect* box);
void GetMovieMatrix(Movie movie, MatrixRecord* matrix);
Fixed GetMoviePreferredRate(Movie movie);

std::int32_t GetMovieTrackCount(Movie movie);
// 1-based; null (and badTrackIndex) when out of range.
Track GetMovieIndTrack(Movie movie, std::int32_t index);
Track GetMovieIndTrackType(Movie movie, std::int32_t index, OSType trackType, std::int32_t flags);
Track GetMovieTrack(Movie movie, std::int32_t trackID);

// The next interesting time after `time` (at it with nextTimeEdgeOK) among
// the enabled tracks of the given media types or characteristics (all when
// numMediaTypes is 0); -1 when there is none. A negative rate searches
// backwards.
void GetMovieNextInterestingTime(Movie movie, std::int16_t interestingTimeFlags, std::int16_t numMediaTypes,
                                 const OSType* whichMediaTypes, TimeValue time, Fixed rate,
                                 TimeValue* interestingTime, TimeValue* interestingDuration);

// Rescales a time record's value to newScale (rounding to the nearest unit).
void ConvertTimeScale(TimeRecord* time, TimeScale newScale);

void OffsetRect(Rect* rect, std::int16_t dh, std::int16_t dv);
std::int16_t GetMatrixType(const MatrixRecord* matrix);
constexpr std::int16_t identityMatrixType = media::kIdentityMatrixType;
constexpr std::int16_t scaleMatrixType = media::kScaleMatrixType;
OSErr TransformFixedPoints(const MatrixRecord* matrix, FixedPoint* points, std::int32_t count);

}  // namespace reelwick::qt
