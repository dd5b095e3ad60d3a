#include "plugin/movie/OpenMovieAtPath.h"

#include <memory>
#include <string>
#include <type_traits>

#include "platform/tessel/PathUtils.h"
#include "platform/tessel/StringUtils.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/movie/Mpeg4Extension.h"

namespace reelwick {
namespace {

constexpr qt::OSErr kStringFailed = -1;
constexpr std::size_t kLongPathPrefixLength = 4;
constexpr std::size_t kFileSpecNameLimit = 255;

struct CFStringRelease {
  void operator()(qt::CFStringRef text) const { qt::CFRelease(text); }
};
using CFStringPtr = std::unique_ptr<std::remove_pointer_t<qt::CFStringRef>, CFStringRelease>;

// A data reference until it is handed to the caller.
class DataRefHolder {
 public:
  ~DataRefHolder() { qt::DisposeHandle(handle); }
  qt::Handle Release() {
    qt::Handle out = handle;
    handle = nullptr;
    return out;
  }
  qt::Handle handle = nullptr;
};

// The FSSpec path: for a name the data-reference path refused. The FSSpec
// names the file by the normalised path without its long-path prefix, in
// the system's multibyte code page, cut to the 255 bytes a length-prefixed
// name holds.
qt::OSErr OpenThroughFileSpec(const std::u16string& normalized, std::int16_t flags, qt::Movie* out) {
  const std::u16string_view rest =
      normalized.size() > kLongPathPrefixLength ? std::u16string_view(normalized).substr(kLongPathPrefixLength)
                                                : std::u16string_view();
  std::string name = Tessel::StringUtils::Unicode16ToCodePageMultiByte(rest);
  if (name.size() > kFileSpecNameLimit) name.resize(kFileSpecNameLimit);
  qt::FSSpec spec{};
  qt::c2pstrcpy(spec.name, name.c_str());
  std::int16_t fileRef = 0;
  qt::OSErr err = qt::OpenMovieFile(&spec, &fileRef, qt::fsRdPerm);
  if (err != qt::noErr) return err;
  qt::Movie movie = nullptr;
  err = qt::NewMovieFromFile(&movie, fileRef, nullptr, nullptr, flags, nullptr);
  qt::CloseMovieFile(fileRef);
  if (err != qt::noErr && movie != nullptr) {
    qt::DisposeMovie(movie);
  } else {
    *out = movie;
  }
  return err;
}

}  // namespace

qt::OSErr OpenMovieAtPath(std::u16string_view path, qt::Movie* movie, qt::Handle* dataRef, qt::OSType* dataRefType) {
  if (movie == nullptr) return qt::paramErr;
  *movie = nullptr;
  if (dataRef != nullptr) *dataRef = nullptr;
  if (dataRefType != nullptr) *dataRefType = 0;
  const std::int16_t flags = resolveDataRefs ? 0 : qt::newMovieDontResolveDataRefs;

  const std::u16string normalized = Tessel::PathUtils::ToNormalizedPath(path);
  const std::u16string stripped = Tessel::PathUtils::Win::StripUNC(normalized);
  CFStringPtr text(qt::CFStringCreateWithCharacters(nullptr, stripped.data(), static_cast<std::int32_t>(stripped.size())));
  if (!text) return kStringFailed;

  DataRefHolder reference;
  qt::OSType referenceType = 0;
  qt::OSErr err = qt::QTNewDataReferenceFromFullPathCFString(text.get(), qt::kQTNativeDefaultPathStyle, 0,
                                                              &reference.handle, &referenceType);
  if (err == qt::noErr) {
    qt::Movie made = nullptr;
    err = qt::NewMovieFromDataRef(&made, flags, nullptr, reference.handle, referenceType);
    if (err != qt::noErr && made != nullptr) {
      // A half-made movie is of no use to anyone; the code says what failed.
      qt::DisposeMovie(made);
      made = nullptr;
    }
    if (made != nullptr) {
      if (!HasMpeg4Extension(normalized)) {
        qt::SetMoviePlayHints(made, qt::hintsHighQuality, qt::hintsHighQuality);
        qt::SetMoviePlayHints(made, qt::hintsAllowDynamicResize, qt::hintsAllowDynamicResize);
      }
      *movie = made;
      if (dataRef != nullptr) *dataRef = reference.Release();
      if (dataRefType != nullptr) *dataRefType = referenceType;
    }
  }
  // A reference not handed over is disposed of by its holder, whether or not
  // the movie was made.
  text.reset();
  if (err == qt::bdNamErr) err = OpenThroughFileSpec(normalized, flags, movie);
  return err;
}

}  // namespace reelwick
