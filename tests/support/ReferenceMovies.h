#pragma once
// Reference movies made at test time by the engine's own writer: the movie
// box of a self-contained movie with its tracks' data references replaced,
// and no media data of its own. The samples stay where they were, so a
// reference that names the source (or a copy of it) plays the same media.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "media/movie/ByteReader.h"
#include "media/movie/DataFile.h"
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

// Writes the reference movie of `source` at `out`: an 'ftyp' and the movie
// box, every track's references replaced by `reference`. False when the
// source does not open or the file cannot be written.
inline bool WriteReferenceMovie(const std::string& source, const media::DataReference& reference,
                                const std::string& out) {
  std::shared_ptr<media::DataFile> file;
  if (media::DataFile::Open(source, file) != media::err::kNone) return false;
  std::unique_ptr<media::Movie> movie;
  if (media::ReadMovieFile(file, media::kNewMovieDontResolveDataRefs, movie) != media::err::kNone) return false;
  for (auto& track : movie->tracks) {
    auto& references = track->media.dataReferences;
    for (auto& each : references) {
      each = reference;
    }
  }
  media::SourceBoxes boxes;
  if (media::ReadSourceBoxes(*file, boxes) != media::err::kNone) return false;
  const std::vector<std::uint8_t> moov = media::BuildMovieBox(*movie, {}, false, &boxes);
  const std::uint8_t ftyp[20] = {0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' ', 0x20, 0x05, 0x03, 0x00,
                                 'q', 't', ' ', ' '};
  std::ofstream stream(out, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(ftyp), sizeof ftyp);
  stream.write(reinterpret_cast<const char*>(moov.data()), static_cast<std::streamsize>(moov.size()));
  return static_cast<bool>(stream);
}

}  // namespace reelwick::testfiles
