#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/movie/TrimFile.h"

#include <string>

#include "platform/tessel/CriticalSection.h"
#include "platform/tessel/PathUtils.h"
#include "platform/tessel/StringUtils.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/TrimRecord.h"
#include "plugin/movie/OpenMovieAtPath.h"
#include "plugin/quicktime/CoreFoundation.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/MovieEditing.h"
#include "plugin/quicktime/MovieStorage.h"
#include "plugin/quicktime/Movies.h"

namespace reelwick {

namespace {

constexpr qt::OSType kCreator = qt::FourCC("Vltr");
constexpr std::int32_t kFlattenFlags = qt::flattenAddMovieToDataFork | qt::flattenForceMovieResourceBeforeMovieData;

// Host units to movie units, rounded half up and cut toward zero as the
// host's own conversion does.
std::int64_t ToMovieUnits(std::int32_t position, std::int32_t scale, std::int32_t timeBase) {
  double value = static_cast<double>(position) * scale / timeBase + 0.5;
  return static_cast<std::int64_t>(value);
}

struct MovieHolder {
  qt::Movie movie = nullptr;
  MovieHolder() = default;
  MovieHolder(const MovieHolder&) = delete;
  MovieHolder& operator=(const MovieHolder&) = delete;
  ~MovieHolder() { qt::DisposeMovie(movie); }
};

struct DataRefHolder {
  qt::Handle handle = nullptr;
  qt::OSType type = 0;
  DataRefHolder() = default;
  DataRefHolder(const DataRefHolder&) = delete;
  DataRefHolder& operator=(const DataRefHolder&) = delete;
  ~DataRefHolder() { qt::DisposeHandle(handle); }
};

}  // namespace

std::int32_t SelTrimFile(Reelwick* object, void* param1, void* param2) {
  Tessel::CriticalSectionLock lock(GlobalCriticalSection());
  const auto* source = static_cast<const host::PathRecord*>(param1);
  const auto* trim = static_cast<const host::TrimRecord*>(param2);
  if (object == nullptr || source == nullptr || source->path == nullptr || trim == nullptr ||
      trim->destinationPath == nullptr) {
    return rc::trim::kTrimFailed;
  }
  // The movie's scale: the frame rate's for video. For sound alone the
  // sample rate's, and the positions are converted into that same scale,
  // or the cut would land at the wrong place.
  const std::int32_t scale = object->videoTrackIndex != 0 ? object->rateScale : object->audioSampleRate;
  if (scale <= 0 || trim->timeBase == 0) return rc::trim::kTrimFailed;
  const std::int64_t startPos = ToMovieUnits(trim->trimStart, scale, trim->timeBase);
  const std::int64_t endPos = ToMovieUnits(trim->trimEnd, scale, trim->timeBase);
  if (startPos > 0x7FFFFFFF || endPos > 0x7FFFFFFF || startPos < -0x7FFFFFFFll || endPos < -0x7FFFFFFFll) {
    return rc::trim::kTrimFailed;
  }

  MovieHolder copy;
  if (OpenMovieAtPath(std::u16string_view(source->path), &copy.movie) != qt::noErr || copy.movie == nullptr) {
    return rc::trim::kTrimFailed;
  }
  qt::SetMovieTimeScale(copy.movie, scale);
  if (qt::GetMoviesError() != qt::noErr) return rc::trim::kTrimFailed;
  if (startPos > 0) qt::DeleteMovieSegment(copy.movie, 0, static_cast<qt::TimeValue>(startPos));
  const qt::TimeValue duration = qt::GetMovieDuration(copy.movie);
  if (endPos < duration) {
    qt::DeleteMovieSegment(copy.movie, static_cast<qt::TimeValue>(endPos < 0 ? 0 : endPos),
                           static_cast<qt::TimeValue>(duration - (endPos < 0 ? 0 : endPos)));
  }

  const std::string destination =
      Tessel::MakeStdString(Tessel::PathUtils::ToNormalizedPath(std::u16string_view(trim->destinationPath)));
  qt::CFURLRef url = qt::CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const std::uint8_t*>(destination.data()), static_cast<std::int64_t>(destination.size()),
      false);
  if (url == nullptr) return rc::trim::kTrimFailed;
  DataRefHolder dataRef;
  qt::OSErr made = qt::QTNewDataReferenceFromCFURL(url, 0, &dataRef.handle, &dataRef.type);
  qt::CFRelease(url);
  // A data reference or a file that could not be made is a failed trim,
  // not a success the host would only notice by the missing file.
  if (made != qt::noErr || dataRef.handle == nullptr) return rc::trim::kTrimFailed;
  MovieHolder written;
  written.movie = qt::FlattenMovieDataToDataRef(copy.movie, kFlattenFlags, dataRef.handle, dataRef.type, kCreator,
                                                qt::smSystemScript, 0);
  return written.movie != nullptr ? 0 : rc::trim::kTrimFailed;
}

}  // namespace reelwick
