#include "media/inspect/Inspect.h"

#include <iomanip>
#include <memory>
#include <sstream>
#include <vector>

#include "media/movie/Box.h"
#include "media/movie/BoxCatalog.h"
#include "media/movie/ByteReader.h"
#include "media/movie/DataFile.h"
#include "media/movie/HandlerBox.h"
#include "media/movie/Descriptions.h"
#include "media/movie/MovieSource.h"
#include "media/movie/UserDataBoxes.h"

namespace media {

namespace {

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

// Where the children of a 'meta' in the file start: after its full-box
// header where it has one.
std::uint64_t MetaChildrenAt(const DataFile& file, std::uint64_t inner, std::uint64_t innerEnd) {
  std::uint8_t start[kFullBoxHeaderSize] = {1, 1, 1, 1};
  if (innerEnd - inner < kFullBoxHeaderSize || file.Read(inner, start) != err::kNone) return inner;
  return inner + MetaChildrenStart(start);
}

AtomEntry EntryOf(const Box& box) {
  return AtomEntry{box.type, box.offset, box.size, box.headerSize == 16, box.toEnd};
}

// The tree as text: a line a box, children indented under their parent.
class AtomPrinter : public AtomVisitor {
 public:
  explicit AtomPrinter(std::ostream& out) : out_(out) {}
  void Atom(int depth, const AtomEntry& atom) override {
    out_ << std::string(static_cast<std::size_t>(depth) * 2, ' ') << TypeText(atom.type) << " offset " << atom.offset
         << " size " << atom.size;
    if (atom.largeSize) out_ << " (64-bit size)";
    if (atom.toEnd) out_ << " (to end)";
    out_ << '\n';
  }
  void Note(int depth, const std::string& text) override {
    out_ << std::string(static_cast<std::size_t>(depth) * 2, ' ') << "(" << text << ")\n";
  }

 private:
  std::ostream& out_;
};

// Boxes nested deeper than this are not printed: no file needs it, and a
// file nested without end (a few bytes a level) would otherwise take the
// stack, and pages of indentation, with it.
constexpr int kMaxDepth = 64;
// Sample descriptions and handler boxes are read whole to find what
// follows their fixed fields; one larger than this is listed, not opened.
constexpr std::uint64_t kMaxEntryRead = 16u << 20;

// The header of the child at `at`, whose parent's payload ends at `end`:
// false (with `damaged`) when it is cut or overruns its parent, false
// without it where the walk ends cleanly (zero padding, a terminator).
bool ChildAt(const DataFile& file, std::uint64_t at, std::uint64_t end, Box& box, bool& damaged) {
  const Result result = ReadChildBox(file, at, end, box);
  damaged = result != err::kNone && result != err::kEndOfFile;
  return result == err::kNone;
}

// The payload of a box the inspector must look into, or nothing when it is
// too large to read.
std::vector<std::uint8_t> PayloadOf(const DataFile& file, const Box& box) {
  const std::uint64_t size = box.size - box.headerSize;
  std::vector<std::uint8_t> bytes;
  if (size > kMaxEntryRead) return bytes;
  bytes.resize(static_cast<std::size_t>(size));
  if (file.Read(box.offset + box.headerSize, bytes) != err::kNone) bytes.clear();
  return bytes;
}

// Prints the children of the payload [start, end) of the file, read box by
// box (a container is never read whole); the bad child ends the walk with
// its error. `handler` carries the media type seen in the enclosing 'mdia',
// so the extensions of a sample description can be found after its fixed
// fields.
Result PrintChildren(AtomVisitor& out, int depth, const DataFile& file, std::uint64_t start, std::uint64_t end,
                     std::uint32_t& handler, bool descriptions = false) {
  if (depth > kMaxDepth) {
    out.Note(depth, "boxes nested more than " + std::to_string(kMaxDepth) + " levels deep are not shown");
    return err::kNone;
  }
  Box box;
  bool damaged = false;
  std::uint64_t at = start;
  while (at < end && ChildAt(file, at, end, box, damaged)) {
    at += box.size;
    out.Atom(depth, EntryOf(box));
    const std::uint64_t inner = box.offset + box.headerSize;
    const std::uint64_t innerEnd = box.offset + box.size;
    if (descriptions) {
      // A sample description: its extension boxes follow the fixed fields.
      const std::vector<std::uint8_t> payload = PayloadOf(file, box);
      if (payload.empty() || handler == FourCC("tmcd")) continue;
      std::vector<std::uint8_t> entry(8);
      PutU32(entry.data(), static_cast<std::uint32_t>(box.size));
      PutU32(entry.data() + 4, box.type);
      entry.insert(entry.end(), payload.begin(), payload.end());
      const std::size_t fixed = StandardDescriptionSize(handler, entry);
      if (fixed >= 8 && fixed - 8 < payload.size()) {
        std::uint32_t none = 0;
        Box first;
        bool bad = false;
        // Only when what follows reads as boxes (some formats keep other bytes there).
        if (ChildAt(file, inner + fixed - 8, innerEnd, first, bad) && IsPrintableType(first.type)) {
          PrintChildren(out, depth + 1, file, inner + fixed - 8, innerEnd, none);
        }
      }
      continue;
    }
    if (box.type == FourCC("hdlr")) {
      const std::vector<std::uint8_t> payload = PayloadOf(file, box);
      std::uint32_t component = 0, subtype = 0;
      if (ReadHandlerTypes(payload, component, subtype) && component != kDataHandlerComponent) handler = subtype;
    }
    Result result = err::kNone;
    const BoxKind kind = KindOf(box.type);
    if (kind.layout == BoxLayout::kContainer) {
      result = PrintChildren(out, depth + 1, file, inner, innerEnd, handler);
    } else if (kind.layout == BoxLayout::kMeta) {
      result = PrintChildren(out, depth + 1, file, MetaChildrenAt(file, inner, innerEnd), innerEnd, handler);
    } else if (kind.layout == BoxLayout::kEntryList && innerEnd - inner >= kEntryListHeaderSize) {
      result = PrintChildren(out, depth + 1, file, inner + kEntryListHeaderSize, innerEnd, handler,
                             (kind.roles & kDescriptionList) != 0);
    }
    if (result != err::kNone) return result;
  }
  if (damaged) {
    out.Note(depth, "damaged box at offset " + std::to_string(at));
    return err::kInvalidMovie;
  }
  return err::kNone;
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
  AtomPrinter printer(out);
  return WalkAtoms(path, printer);
}

int WalkAtoms(const std::string& path, AtomVisitor& out) {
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
      out.Note(0, std::to_string(size - offset) + " trailing bytes at offset " + std::to_string(offset));
      return err::kNone;
    }
    bool cut = box.size > size - offset;
    // A file whose very first "box" runs past its end is no box file at all.
    if (first && (!IsPrintableType(box.type) || cut)) return err::kNotAMovieFile;
    first = false;
    out.Atom(0, EntryOf(box));
    if (cut) {
      out.Note(1, "box runs " + std::to_string(box.size - (size - offset)) + " bytes past the end of the file");
      return box.type == FourCC("moov") ? err::kInvalidMovie : err::kNone;
    }
    // At the top level only containers and 'meta' are opened: an entry
    // list means something only inside its track.
    const BoxLayout layout = KindOf(box.type).layout;
    if (layout == BoxLayout::kContainer || layout == BoxLayout::kMeta) {
      std::uint64_t inner = offset + box.headerSize;
      if (layout == BoxLayout::kMeta) inner = MetaChildrenAt(*file, inner, offset + box.size);
      std::uint32_t handler = 0;
      result = PrintChildren(out, 1, *file, inner, offset + box.size, handler);
      if (result != err::kNone) return result;
    }
    offset += box.size;
  }
  return err::kNone;
}

int SummarizeTracks(const std::string& path, MovieSummary& summary) {
  std::unique_ptr<Movie> movie;
  const Result result = OpenMovie(path, 0, movie);
  if (result != err::kNone) return result;
  summary.timeScale = movie->TimeScale();
  summary.duration = movie->Duration();
  summary.tracks.clear();
  for (std::int32_t index = 1; index <= movie->TrackCount(); ++index) {
    const Track& track = *movie->IndTrack(index);
    const Media& media = track.media;
    TrackSummary entry;
    entry.index = index;
    entry.id = track.id;
    entry.type = media.handlerType;
    entry.codec = media.DescriptionCount() > 0 ? media.DescriptionFormat(1) : 0;
    entry.enabled = track.enabled;
    entry.timeScale = media.timeScale;
    entry.duration = media.Duration();
    entry.trackDuration = track.Duration();
    entry.samples = media.SampleCount();
    summary.tracks.push_back(entry);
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
