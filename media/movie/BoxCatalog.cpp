#include "media/movie/BoxCatalog.h"

#include <algorithm>

#include "media/engine/Result.h"

namespace media {

namespace {

constexpr std::uint8_t kMovieChildModelled = kReadMovieChild | kWrittenMovieChild;

constexpr BoxKind kCatalog[] = {
    // The movie and its tracks.
    {FourCC("moov"), BoxLayout::kContainer},
    {FourCC("mvhd"), BoxLayout::kData, kMovieChildModelled},
    {FourCC("trak"), BoxLayout::kContainer, kMovieChildModelled},
    {FourCC("udta"), BoxLayout::kContainer, kMovieChildModelled},
    // A movie's 'meta' item list is read into the user data, but the writer
    // does not make 'meta' again: a save keeps the box as it was.
    {FourCC("meta"), BoxLayout::kMeta, kReadMovieChild},
    // The fragments' extension: the writer leaves it out, as the movie it
    // writes describes every sample itself.
    {FourCC("mvex"), BoxLayout::kContainer, kMovieChildModelled},
    {FourCC("tref"), BoxLayout::kContainer},
    {FourCC("edts"), BoxLayout::kContainer},
    {FourCC("clip"), BoxLayout::kContainer},
    {FourCC("matt"), BoxLayout::kContainer},
    {FourCC("ilst"), BoxLayout::kContainer},
    // The keys a keyed 'ilst' numbers its items by (ReadKeysBox): fields,
    // read with the 'meta' that holds them.
    {FourCC("keys"), BoxLayout::kData},
    // The media.
    {FourCC("mdia"), BoxLayout::kContainer},
    {FourCC("minf"), BoxLayout::kContainer},
    {FourCC("dinf"), BoxLayout::kContainer},
    {FourCC("dref"), BoxLayout::kEntryList},
    {FourCC("vmhd"), BoxLayout::kData, kMediaHeaderBox},
    {FourCC("smhd"), BoxLayout::kData, kMediaHeaderBox},
    {FourCC("gmhd"), BoxLayout::kContainer, kMediaHeaderBox},
    {FourCC("nmhd"), BoxLayout::kData, kMediaHeaderBox},
    {FourCC("hmhd"), BoxLayout::kData, kMediaHeaderBox},
    {FourCC("sthd"), BoxLayout::kData, kMediaHeaderBox},
    // The sample table.
    {FourCC("stbl"), BoxLayout::kContainer},
    {FourCC("stsd"), BoxLayout::kEntryList, kSampleTableBox | kDescriptionList},
    {FourCC("stts"), BoxLayout::kData, kSampleTableBox},
    {FourCC("ctts"), BoxLayout::kData, kSampleTableBox},
    {FourCC("stss"), BoxLayout::kData, kSampleTableBox},
    {FourCC("stsc"), BoxLayout::kData, kSampleTableBox},
    {FourCC("stsz"), BoxLayout::kData, kSampleTableBox},
    {FourCC("stz2"), BoxLayout::kData, kSampleTableBox},
    {FourCC("stco"), BoxLayout::kData, kSampleTableBox},
    {FourCC("co64"), BoxLayout::kData, kSampleTableBox},
    // Fragments.
    {FourCC("moof"), BoxLayout::kContainer},
    {FourCC("traf"), BoxLayout::kContainer},
    // Inside a sound description: the decompression parameters.
    {FourCC("wave"), BoxLayout::kContainer},
    // Space set aside.
    {FourCC("free"), BoxLayout::kPadding},
    {FourCC("skip"), BoxLayout::kPadding},
    {FourCC("wide"), BoxLayout::kPadding},
};

}  // namespace

BoxKind KindOf(std::uint32_t type) {
  const auto* found =
      std::find_if(std::begin(kCatalog), std::end(kCatalog), [type](const BoxKind& kind) { return kind.type == type; });
  if (found == std::end(kCatalog)) return BoxKind{type};
  return *found;
}

std::span<const BoxKind> BoxCatalog() { return kCatalog; }

}  // namespace media
