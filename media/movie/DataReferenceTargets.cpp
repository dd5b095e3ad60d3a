#include "media/movie/DataReferenceTargets.h"

#include <algorithm>
#include <map>
#include <optional>

#include "media/movie/ByteReader.h"
#include "media/movie/FileFailure.h"
#include "media/movie/Movie.h"

namespace media {

namespace {

// Directory part of a path, with its trailing slash ("" when none).
std::string DirectoryOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A URL's path with its escapes decoded; nothing when one decodes to a NUL,
// which would cut the name short where the system reads it.
std::optional<std::string> PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        const char decoded = static_cast<char>(high * 16 + low);
        if (decoded == '\0') return std::nullopt;
        out.push_back(decoded);
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string UrlPath(const DataReference& reference, const std::string& moviePath) {
  // The URL ends at its terminator, or with the entry.
  const auto end = std::find(reference.data.begin(), reference.data.end(), 0);
  const std::string url(reference.data.begin(), end);
  if (url.empty()) return {};
  if (url.rfind("file://", 0) == 0) {
    // A file URL names a file of this machine only with no host or
    // "localhost" before its absolute path; any other host is another
    // machine's file, and a path without its slash is no path at all.
    std::string rest = url.substr(7);
    if (rest.rfind("localhost/", 0) == 0) rest.erase(0, 9);
    if (rest.empty() || rest.front() != '/') return {};
    return PercentDecode(rest).value_or(std::string());
  }
  // Another scheme (http:, rtsp:, data:) is nothing to open as a file.
  const auto colon = url.find(':');
  if (colon != std::string::npos && url.find('/') > colon) return {};
  const std::optional<std::string> path = PercentDecode(url);
  if (!path || path->empty()) return {};
  return path->front() == '/' ? *path : DirectoryOf(moviePath) + *path;
}

std::string AliasPath(const DataReference& reference, const std::string& moviePath) {
  // An alias record: a fixed part with the file name (a 63-byte
  // length-prefixed string at offset 50), then tagged extras of which tag
  // 18 is the POSIX path.
  const auto& d = reference.data;
  if (d.size() < 150) return {};
  std::size_t at = 150;
  while (at + 4 <= d.size()) {
    const std::uint16_t tag = GetU16(&d[at]);
    const std::uint16_t length = GetU16(&d[at + 2]);
    if (tag == 0xFFFF || at + 4 + length > d.size()) break;
    if (tag == 18 && length > 0) {
      std::string path(d.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       d.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
      // Some writers count the terminator; one inside cuts the name.
      if (!path.empty() && path.back() == '\0') path.pop_back();
      if (path.empty() || path.find('\0') != std::string::npos || path.front() != '/') return {};
      return path;
    }
    at += 4 + length + (length & 1);
  }
  const std::uint8_t nameLength = d[50];
  if (nameLength == 0 || nameLength > 63) return {};
  const std::string name(d.begin() + 51, d.begin() + 51 + nameLength);
  // A file name, beside the movie: a name that holds a path (or is one of
  // the folder names) would lead elsewhere.
  if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos || name == "." || name == "..") {
    return {};
  }
  return DirectoryOf(moviePath) + name;
}

// What a reference says, for a message: its URL or alias name as stored.
std::string StoredName(const DataReference& reference) {
  std::string text;
  for (std::uint8_t c : reference.data) {
    if (c == 0) break;
    text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    if (text.size() == 200) break;
  }
  std::string type;
  for (int shift = 24; shift >= 0; shift -= 8) type.push_back(static_cast<char>((reference.type >> shift) & 0xFF));
  return "'" + type + "' reference \"" + text + "\"";
}

}  // namespace

std::string ReferencedPath(const DataReference& reference, const std::string& moviePath) {
  if (reference.type == FourCC("url ")) return UrlPath(reference, moviePath);
  if (reference.type == FourCC("alis")) return AliasPath(reference, moviePath);
  return {};
}

Result CheckDataReferences(const Movie& movie, Track** problem) {
  if (problem) *problem = nullptr;
  for (const auto& track : movie.tracks) {
    if (!track->enabled) continue;
    const Media& media = track->media;
    // Each reference once: where its samples end, checked at the end.
    std::map<const DataReference*, std::uint64_t> ends;
    for (std::uint32_t n = 1; n <= media.SampleCount(); ++n) {
      SampleEntry sample;
      if (!media.samples.SampleAt(n, sample)) break;
      const DataReference* reference = media.DataReferenceFor(sample.descriptionIndex);
      if (!reference || reference->selfContained || !reference->resolveAttempted) continue;
      std::uint64_t& end = ends[reference];
      end = std::max(end, sample.offset + sample.size);
    }
    for (const auto& [reference, end] : ends) {
      if (problem) *problem = track.get();
      if (reference->path.empty()) {
        return Failed(err::kCouldNotResolveDataRef, StoredName(*reference),
                      "finding a file of this machine for the data reference");
      }
      if (!reference->file) {
        Failed(reference->openResult, reference->path, "opening the media file of a data reference,");
        return err::kCouldNotResolveDataRef;
      }
      if (end > reference->file->Size()) {
        Failed(err::kEndOfFile, reference->path, "reading the samples of a data reference from");
        return err::kCouldNotResolveDataRef;
      }
    }
  }
  if (problem) *problem = nullptr;
  return err::kNone;
}

}  // namespace media
