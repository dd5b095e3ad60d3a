#include "media/inspect/Inspect.h"

#include <iomanip>
#include <memory>
#include <sstream>
#include <vector>

#include "media/movie/Box.h"
#include "media/movie/ByteReader.h"
#include "media/movie/DataFile.h"
#include "media/movie/Descriptions.h"
#include "media/movie/MovieSource.h"

namespace media {

namespace {

constexpr std::uint64_t kMaxContainerRead = 256ull << 20;

std::string TypeText(std::uint32_t type) {
  std::string out = "'";
  for (int shift = 24; shift >= 0; shift -= 8) {
    unsigned char c = static_cast<unsigned char>(type >> shift);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else if (c == 0xA9) {
      out += "\xC2\xA9";  // '©' in UTF-8
    } else {
      std::ostringstream hex;
      hex << "\\x" << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(c);
      out += hex.str();
    }
  }
  return out + "'";
}

bool IsContainer(std::uint32_t type) {
  switch (type) {
    case FourCC("moov"):
    case FourCC("trak"):
    case FourCC("mdia"):
    case FourCC("minf"):
    case FourCC("stbl"):
    case FourCC("dinf"):
    case FourCC("edts"):
    case FourCC("udta"):
    case FourCC("tref"):
    case FourCC("ilst"):
    case FourCC("mvex"):
    case FourCC("moof"):
    case FourCC("traf"):
    case FourCC("gmhd"):
    case FourCC("clip"):
    case FourCC("matt"):
    case FourCC("wave"):
      return true;
    default:
      return false;
  }
}

void PrintLine(std::ostream& out, int depth, const Box& box) {
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << TypeText(box.type) << " offset " << box.offset
      << " size " << box.size;
  if (box.headerSize == 16) out << " (64-bit size)";
  if (box.toEnd) out << " (to end)";
  out << '\n';
}

// Prints the children of a payload; the bad child ends the walk with its error.
// `handler` carries the media type seen in the enclosing 'mdia', so the
// extensions of a sample description can be found after its fixed fields.
Result PrintChildren(std::ostream& out, int depth, std::span<const std::uint8_t> payload, std::uint64_t offset,
                     std::uint32_t& handler, bool descriptions = false) {
  BoxIterator children(payload, offset);
  Box box;
  while (children.Next(box)) {
    PrintLine(out, depth, box);
    std::uint64_t inner = box.offset + box.headerSize;
    if (descriptions) {
      // A sample description: its extension boxes follow the fixed fields.
      std::vector<std::uint8_t> entry(8);
      PutU32(entry.data(), static_cast<std::uint32_t>(box.size));
      PutU32(entry.data() + 4, box.type);
      entry.insert(entry.end(), box.payload.begin(), box.payload.end());
      std::size_t fixed = StandardDescriptionSize(handler, entry);
      if (handler != FourCC("tmcd") && fixed >= 8 && fixed - 8 < box.payload.size()) {
        std::uint32_t none = 0;
        BoxIterator probe(box.payload.subspan(fixed - 8), inner + fixed - 8);
        Box first;
        // Only when what follows reads as boxes (some formats keep other bytes there).
        if (probe.Next(first) && IsPrintableType(first.type)) {
          PrintChildren(out, depth + 1, box.payload.subspan(fixed - 8), inner + fixed - 8, none);
        }
      }
      continue;
    }
    if (box.type == FourCC("hdlr") && box.payload.size() >= 12 && GetU32(box.payload.data() + 4) != FourCC("dhlr")) {
      handler = GetU32(box.payload.data() + 8);
    }
    if (IsContainer(box.type)) {
      Result result = PrintChildren(out, depth + 1, box.payload, inner, handler);
      if (result != err::kNone) return result;
    } else if (box.type == FourCC("meta")) {
      std::size_t skip = box.payload.size() >= 4 && GetU32(box.payload.data()) == 0 ? 4 : 0;
      Result result = PrintChildren(out, depth + 1, box.payload.subspan(skip), inner + skip, handler);
      if (result != err::kNone) return result;
    } else if (box.type == FourCC("stsd") || box.type == FourCC("dref")) {
      // A full box with an entry count, then the entries as boxes.
      if (box.payload.size() >= 8) {
        Result result = PrintChildren(out, depth + 1, box.payload.subspan(8), inner + 8, handler,
                                      box.type == FourCC("stsd"));
        if (result != err::kNone) return result;
      }
    }
  }
  if (children.Error() != err::kNone) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << "(damaged box at offset "
        << offset + children.Position() << ")\n";
  }
  return children.Error();
}

std::string Seconds(std::int64_t value, std::int32_t scale) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(3) << (scale > 0 ? static_cast<double>(value) / scale : 0.0) << " s";
  return text.str();
}

std::string RateText(std::int32_t rate) {
  std::ostringstream text;
  text << std::setprecision(6) << rate / 65536.0;
  return text.str();
}

}  // namespace

int PrintAtoms(const std::string& path, std::ostream& out) {
  std::shared_ptr<DataFile> file;
  Result result = DataFile::Open(path, file);
  if (result != err::kNone) return result;
  std::uint64_t offset = 0;
  const std::uint64_t size = file->Size();
  bool first = true;
  while (offset < size) {
    Box box;
    result = ReadTopLevelBox(*file, offset, box);
    if (result != err::kNone) {
      if (first) return err::kNotAMovieFile;
      out << "(" << size - offset << " trailing bytes at offset " << offset << ")\n";
      return err::kNone;
    }
    bool cut = box.size > size - offset;
    // A file whose very first "box" runs past its end is no box file at all.
    if (first && (!IsPrintableType(box.type) || cut)) return err::kNotAMovieFile;
    first = false;
    PrintLine(out, 0, box);
    if (cut) {
      out << "  (box runs " << box.size - (size - offset) << " bytes past the end of the file)\n";
      return box.type == FourCC("moov") ? err::kInvalidMovie : err::kNone;
    }
    if ((IsContainer(box.type) || box.type == FourCC("meta")) && box.size - box.headerSize <= kMaxContainerRead) {
      std::vector<std::uint8_t> payload(static_cast<std::size_t>(box.size - box.headerSize));
      result = file->Read(offset + box.headerSize, payload);
      if (result != err::kNone) return result;
      std::span<const std::uint8_t> bytes(payload);
      std::uint64_t inner = offset + box.headerSize;
      if (box.type == FourCC("meta") && bytes.size() >= 4 && GetU32(bytes.data()) == 0) {
        bytes = bytes.subspan(4);
        inner += 4;
      }
      std::uint32_t handler = 0;
      result = PrintChildren(out, 1, bytes, inner, handler);
      if (result != err::kNone) return result;
    }
    offset += box.size;
  }
  return err::kNone;
}

int PrintTracks(const std::string& path, std::ostream& out) {
  std::unique_ptr<Movie> movie;
  Result result = OpenMovie(path, 0, movie);
  if (result != err::kNone) return result;
  out << "movie: time scale " << movie->TimeScale() << ", duration " << movie->Duration() << " ("
      << Seconds(movie->Duration(), movie->TimeScale()) << "), " << movie->TrackCount() << " track"
      << (movie->TrackCount() == 1 ? "" : "s");
  if (movie->fileInfo.majorBrand != 0) out << ", brand " << TypeText(movie->fileInfo.majorBrand);
  if (movie->fileInfo.boxStructured) {
    out << ", movie box " << (movie->fileInfo.movieBeforeData ? "before" : "after") << " the data";
  }
  out << '\n';
  for (std::int32_t index = 1; index <= movie->TrackCount(); ++index) {
    const Track& track = *movie->IndTrack(index);
    const Media& media = track.media;
    out << "track " << index << ": id " << track.id << ", " << TypeText(media.handlerType) << ", "
        << (track.enabled ? "enabled" : "disabled") << ", duration " << track.Duration() << " ("
        << Seconds(track.Duration(), movie->TimeScale()) << ")\n";
    out << "  media: time scale " << media.timeScale << ", duration " << media.Duration() << ", samples "
        << media.SampleCount() << ", sync samples " << media.samples.SyncSampleCount() << ", chunks "
        << media.samples.ChunkCount() << (media.samples.HasDisplayOffsets() ? ", display offsets" : "") << '\n';
    out << "  descriptions " << media.DescriptionCount() << ":";
    for (std::int32_t d = 1; d <= media.DescriptionCount(); ++d) out << ' ' << TypeText(media.DescriptionFormat(d));
    out << '\n';
    if (track.width > 0 || track.height > 0) {
      out << "  dimensions " << track.width / 65536.0 << " x " << track.height / 65536.0 << '\n';
    }
    if (track.volume != 0) out << "  volume " << track.volume / 256.0 << '\n';
    for (const auto& [type, ids] : track.references) {
      out << "  reference " << TypeText(type) << ":";
      for (auto id : ids) out << " track id " << id;
      out << '\n';
    }
    for (std::size_t r = 0; r < media.dataReferences.size(); ++r) {
      const auto& reference = media.dataReferences[r];
      out << "  data reference " << r + 1 << ": " << TypeText(reference.type)
          << (reference.selfContained ? " (this file)" : "");
      if (!reference.selfContained) {
        out << " " << (reference.path.empty() ? "(no path)" : reference.path)
            << (reference.file ? "" : " (unresolved)");
      }
      out << '\n';
    }
    if (track.hasEditList) {
      out << "  edits " << track.edits.size() << ":";
      std::int64_t start = 0;
      for (const auto& edit : track.edits) {
        out << " [" << start << "+" << edit.trackDuration << " -> ";
        if (edit.mediaTime < 0) {
          out << "empty";
        } else {
          out << edit.mediaTime << " at " << RateText(edit.rate);
        }
        out << "]";
        start += edit.trackDuration;
      }
      out << '\n';
    } else {
      out << "  no edit list\n";
    }
  }
  return err::kNone;
}

}  // namespace media
