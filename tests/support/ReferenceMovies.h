#pragma once
// Reference movies made at test time by the engine's own writer: the movie
// box of a self-contained movie with its tracks' data references replaced,
// and no media data of its own. The samples stay where they were, so a
// reference that names the source (or a copy of it) plays the same media.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "media/movie/ByteReader.h"
#include "media/movie/DataFile.h"
#include "media/movie/DataReferenceBoxes.h"
#include "media/movie/Media.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieReader.h"
#include "media/write/MovieBoxWriter.h"
#include "media/write/SourceBoxes.h"

namespace reelwick::testfiles {

// A 'url ' entry naming another file: the URL as stored, with its
// terminator.
inline media::DataReference UrlReference(const std::string& url) {
  media::DataReference reference;
  reference.type = media::FourCC("url ");
  reference.data.assign(url.begin(), url.end());
  reference.data.push_back(0);
  return reference;
}

// An 'alis' entry: an alias record of the classic layout (a 150-byte fixed
// part with the file name as a length-prefixed string at offset 50), with a
// POSIX path extra (tag 18) when `posixPath` is not empty, then the end tag.
inline media::DataReference AliasReference(const std::string& name, const std::string& posixPath) {
  std::vector<std::uint8_t> record(150, 0);
  media::PutU16(&record[6], 2);  // version
  record[10] = 4;                // volume name
  std::copy_n("Disk", 4, record.begin() + 11);
  record[50] = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 63));
  std::copy_n(name.begin(), record[50], record.begin() + 51);
  auto extra = [&](std::uint16_t tag, const std::string& data) {
    const std::size_t at = record.size();
    record.resize(at + 4 + data.size() + (data.size() & 1), 0);
    media::PutU16(&record[at], tag);
    media::PutU16(&record[at + 2], static_cast<std::uint16_t>(data.size()));
    std::copy(data.begin(), data.end(), record.begin() + static_cast<std::ptrdiff_t>(at + 4));
  };
  if (!posixPath.empty()) extra(18, posixPath);
  extra(0xFFFF, "");
  media::PutU16(&record[4], static_cast<std::uint16_t>(record.size()));
  media::DataReference reference;
  reference.type = media::FourCC("alis");
  reference.data = std::move(record);
  return reference;
}

// A self reference: the samples are in the movie's own file.
inline media::DataReference SelfReference() { return media::SelfDataReference(media::FourCC("alis")); }

// How a reference movie is made: every track's data references replaced by
// `references` (in order), every sample description naming the `use`-th
// of them (1-based), and the media data of `mediaOf`, when named, kept in
// the reference movie's own file at the offsets it has there.
struct ReferenceLayout {
  std::vector<media::DataReference> references;
  std::uint16_t use = 1;
  std::string mediaOf;
};

// The bytes of `path` with every top-level movie box turned into free
// space, so that a movie box written after them is the file's only one and
// every other byte keeps its offset; empty when the file cannot be read.
inline std::vector<std::uint8_t> MediaDataOf(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  std::uint64_t at = 0;
  while (at + 8 <= bytes.size()) {
    std::uint64_t size = media::GetU32(&bytes[at]);
    if (size == 1 && at + 16 <= bytes.size()) {
      size = (std::uint64_t{media::GetU32(&bytes[at + 8])} << 32) | media::GetU32(&bytes[at + 12]);
    }
    if (size == 0) size = bytes.size() - at;
    if (size < 8 || size > bytes.size() - at) break;
    if (media::GetU32(&bytes[at + 4]) == media::FourCC("moov")) media::PutU32(&bytes[at + 4], media::FourCC("free"));
    at += size;
  }
  return bytes;
}

// Writes the reference movie of `source` at `out` as `layout` says: the
// media data of layout.mediaOf (or an 'ftyp' only), then the movie box.
// False when the source does not open or the file cannot be written.
inline bool WriteReferenceMovie(const std::string& source, const ReferenceLayout& layout, const std::string& out) {
  std::shared_ptr<media::DataFile> file;
  if (media::DataFile::Open(source, file) != media::err::kNone) return false;
  std::unique_ptr<media::Movie> movie;
  if (media::ReadMovieFile(file, media::kNewMovieDontResolveDataRefs, movie) != media::err::kNone) return false;
  for (auto& track : movie->tracks) {
    track->media.dataReferences = layout.references;
    for (auto& description : track->media.descriptions) {
      if (description.size() >= 16) media::PutU16(&description[14], layout.use);
    }
  }
  media::SourceBoxes boxes;
  if (media::ReadSourceBoxes(*file, boxes) != media::err::kNone) return false;
  const std::vector<std::uint8_t> moov = media::BuildMovieBox(*movie, {}, false, &boxes);
  std::vector<std::uint8_t> head;
  if (!layout.mediaOf.empty()) {
    head = MediaDataOf(layout.mediaOf);
    if (head.empty()) return false;
  } else {
    head = {0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' ', 0x20, 0x05, 0x03, 0x00, 'q', 't', ' ', ' '};
  }
  std::ofstream stream(out, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  stream.write(reinterpret_cast<const char*>(moov.data()), static_cast<std::streamsize>(moov.size()));
  return static_cast<bool>(stream);
}

// Writes the reference movie of `source` at `out`: an 'ftyp' and the movie
// box, every track's references replaced by `reference`. False when the
// source does not open or the file cannot be written.
inline bool WriteReferenceMovie(const std::string& source, const media::DataReference& reference,
                                const std::string& out) {
  return WriteReferenceMovie(source, ReferenceLayout{{reference}, 1, {}}, out);
}

}  // namespace reelwick::testfiles
