/*
 * Builds small one-track QuickTime movies in memory, edits boxes inside existing files, and runs
 * outside tools so that tests can compare their answers with the engine's. MakeMovie lays out the
 * file from a MovieSpec, getting its movie box from MovieBox, which nests byte vectors through Box
 * and Cat. WriteScratch then puts the bytes on disk, where RunCommand can point ffprobe at them.
 * ReplaceBox and AppendToBox share LocatePath to find their target and hand back a new copy of the
 * file, leaving the input as it was. No state is kept between calls.
 */
#include "tests/media/TestFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "media/movie/DataReferenceBoxes.h"
#include "media/movie/SampleTableBoxes.h"
#include "media/write/BoxBuilder.h"

namespace media::test {

std::string FixturePath(const std::string& name) { return std::string(REELWICK_FIXTURES) + "/" + name; }

// A file that cannot be opened gives an empty vector, the same result as an empty file.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only the scratch directory itself is created, so a name must not hold a subdirectory of its own.
// An earlier file of the same name is replaced. The stream closes on return, so the caller can
// open the path at once.
std::string WriteScratch(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(REELWICK_MEDIA_SCRATCH);
  std::string path = std::string(REELWICK_MEDIA_SCRATCH) + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Collects standard output only, and the exit status is not passed on. If the pipe cannot be
// opened the result is empty, so callers judge a command by its text.
std::string RunCommand(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, got);
  return out;
}

// ffprobe's answers for the first video stream, as key=value lines.
std::map<std::string, std::string> ProbeVideo(const std::string& path, const std::string& entries) {
  std::map<std::string, std::string> out;
  const std::string text = RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=" + entries +
                                      " -of default=nw=1 '" + path + "'");
  std::size_t at = 0;
  while (at < text.size()) {
    // A last line without a newline ends at the end of the text; stepping past it then ends the
    // loop. Each line is split at its first '=', so a value may hold more of them, and a key that
    // comes twice keeps its later value.
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) out[line.substr(0, equals)] = line.substr(equals + 1);
    at = end + 1;
  }
  return out;
}

// Box fields are big-endian, so the high byte goes first: 0x01020304 becomes 1, 2, 3, 4.
std::vector<std::uint8_t> U32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}
std::vector<std::uint8_t> U16(std::uint16_t v) {
  return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}
std::vector<std::uint8_t> U64(std::uint64_t v) {
  return Cat({U32(static_cast<std::uint32_t>(v >> 32)), U32(static_cast<std::uint32_t>(v))});
}
std::vector<std::uint8_t> Zeros(std::size_t count) { return std::vector<std::uint8_t>(count, 0); }
// The terminating zero is left out, as box types and codes are bare characters. A caller that
// needs the zero adds it, as the URL data reference does.
std::vector<std::uint8_t> Text(const char* text) {
  std::string s(text);
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The size counts its own 8-byte head: a 12-byte payload gives a box of 20. The type must be
// exactly four characters, or the size no longer matches what follows.
std::vector<std::uint8_t> Box(const char* type, const std::vector<std::uint8_t>& payload) {
  return Cat({U32(static_cast<std::uint32_t>(payload.size() + 8)), Text(type), payload});
}

// An empty result means the writer refused the sizes or the field width.
std::vector<std::uint8_t> CompactSizesBox(const std::vector<std::uint32_t>& sizes, std::uint8_t fieldSize) {
  BoxBuilder b;
  if (WriteCompactSampleSizeBox(b, sizes, fieldSize) != err::kNone) return {};
  return std::move(b.Data());
}

namespace {

// Walks down `path` from the top level, noting each box's start; `end` is
// where the last box ends. False when the path is not there.
bool LocatePath(const std::vector<std::uint8_t>& file, const std::vector<std::uint32_t>& path,
                std::vector<std::size_t>& starts, std::size_t& end) {
  std::size_t begin = 0;
  end = file.size();
  for (std::uint32_t type : path) {
    std::size_t at = begin;
    bool found = false;
    // A whole 8-byte head must fit before it is read. The bounds are those of the enclosing box,
    // so the search cannot stray into a neighbour.
    while (at + 8 <= end) {
      const std::uint32_t size = (std::uint32_t{file[at]} << 24) | (std::uint32_t{file[at + 1]} << 16) |
                                 (std::uint32_t{file[at + 2]} << 8) | file[at + 3];
      const std::uint32_t kind = (std::uint32_t{file[at + 4]} << 24) | (std::uint32_t{file[at + 5]} << 16) |
                                 (std::uint32_t{file[at + 6]} << 8) | file[at + 7];
      // Sizes 0 (to the end of the file) and 1 (a 64-bit size follows) are below 8 and end the
      // search here, as does a box running past its parent. The size check also guarantees that
      // the walk moves forward.
      if (size < 8 || at + size > end) break;
      if (kind == type) {
        // The first box of the type is taken and there is no going back: with two 'trak' boxes, a
        // path through 'trak' looks only in the first. Children are sought right after the 8-byte
        // head, so a box with fields of its own ahead of its children can end a path but not lie
        // in the middle of one.
        starts.push_back(at);
        begin = at + 8;
        end = at + size;
        found = true;
        break;
      }
      at += size;
    }
    if (!found) return false;
  }
  return !starts.empty();
}

}  // namespace

// Gives an empty vector when the path is not found. Chunk offsets are not touched, so they stay
// true only if the media data lies ahead of the replaced box or the size does not change.
std::vector<std::uint8_t> ReplaceBox(const std::vector<std::uint8_t>& file, const std::vector<std::uint32_t>& path,
                                     const std::vector<std::uint8_t>& replacement) {
  // Splices the new box in and grows (or shrinks) every box around it by
  // the difference.
  std::vector<std::size_t> starts;
  std::size_t end = 0;
  if (!LocatePath(file, path, starts, end)) return {};
  const std::size_t target = starts.back();
  const std::size_t oldSize = end - target;
  std::vector<std::uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(target));
  out.insert(out.end(), replacement.begin(), replacement.end());
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(end), file.end());
  // Signed, because the new box may be smaller: 28 bytes in place of 40 gives -12, and a
  // surrounding box of 500 becomes 488.
  const auto delta = static_cast<std::int64_t>(replacement.size()) - static_cast<std::int64_t>(oldSize);
  // The last start is the replaced box, which brings its own size, so the loop stops before it.
  // The others lie ahead of the splice, and their positions still hold in the new bytes.
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    std::uint8_t* at = out.data() + starts[i];
    const std::uint32_t size = (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
                               (std::uint32_t{at[2]} << 8) | at[3];
    const auto grown = static_cast<std::uint32_t>(static_cast<std::int64_t>(size) + delta);
    for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(grown >> (24 - 8 * k));
  }
  return out;
}

// Rebuilds the last box of the path with the child at its end and its own size rewritten, then
// lets ReplaceBox correct the boxes around it. ReplaceBox's limit on chunk offsets holds here too.
std::vector<std::uint8_t> AppendToBox(const std::vector<std::uint8_t>& file, const std::vector<std::uint32_t>& path,
                                      const std::vector<std::uint8_t>& child) {
  std::vector<std::size_t> starts;
  std::size_t end = 0;
  if (!LocatePath(file, path, starts, end)) return {};
  std::vector<std::uint8_t> grown(file.begin() + static_cast<std::ptrdiff_t>(starts.back()),
                                  file.begin() + static_cast<std::ptrdiff_t>(end));
  grown.insert(grown.end(), child.begin(), child.end());
  const auto size = static_cast<std::uint32_t>(grown.size());
  for (int k = 0; k < 4; ++k) grown[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(size >> (24 - 8 * k));
  return ReplaceBox(file, path, grown);
}

namespace {

// The identity matrix: the ones are 16.16, except the last, which is 2.30 and so is 0x40000000.
std::vector<std::uint8_t> Matrix() {
  return Cat({U32(0x10000), U32(0), U32(0), U32(0), U32(0x10000), U32(0), U32(0), U32(0), U32(0x40000000)});
}

// The leading 86 is the length of the whole description, counted by hand; a field added or resized
// must change it too. The 64 by 48 picture matches the track header in MovieBox.
std::vector<std::uint8_t> ImageDescription() {
  std::vector<std::uint8_t> name(32, 0);
  return Cat({U32(86), Text("raw "), Zeros(6), U16(1), U16(0), U16(0), Text("test"), U32(0), U32(512), U16(64),
              U16(48), U32(72 << 16), U32(72 << 16), U32(0), U16(1), name, U16(24), U16(0xFFFF)});
}

// A list of sizes overrides both the frame count and the common size.
std::vector<std::uint32_t> FrameSizes(const MovieSpec& spec) {
  return spec.frameSizes.empty() ? std::vector<std::uint32_t>(spec.frames, spec.frameSize) : spec.frameSizes;
}

// dataOffset is the place in the file of the first sample's first byte, not of the 'mdat' head.
std::vector<std::uint8_t> MovieBox(const MovieSpec& spec, std::uint32_t dataOffset) {
  const std::vector<std::uint32_t> sizes = FrameSizes(spec);
  const auto frames = static_cast<std::uint32_t>(sizes.size());
  // Widened before multiplying: four frames of 0x7FFFFFFF last 8589934588 units, past 32 bits.
  std::uint64_t mediaDuration = std::uint64_t{frames} * spec.frameDuration;
  // The media's length in movie units, rounded down; mediaScale must not be zero. Those four
  // frames at a scale of 0x7FFFFFFF last 2400 units of a 600 movie. Edits do not enter into it.
  std::uint32_t trackDuration =
      static_cast<std::uint32_t>(mediaDuration * static_cast<std::uint64_t>(spec.movieScale) / spec.mediaScale);
  auto mvhd = Box("mvhd", Cat({U32(0), U32(0), U32(0), U32(static_cast<std::uint32_t>(spec.movieScale)),
                               U32(trackDuration), U32(0x10000), U16(0x100), Zeros(10), Matrix(), Zeros(24),
                               U32(2)}));
  auto tkhd = Box("tkhd", Cat({U32(0x0000000F), U32(0), U32(0), U32(1), U32(0), U32(trackDuration), Zeros(8),
                               U16(0), U16(0), U16(0), U16(0), Matrix(), U32(64 << 16), U32(48 << 16)}));
  std::vector<std::uint8_t> edts;
  // editEntries holds the entry count and the entries already as bytes, and the caller must write
  // them in the widths that editVersion calls for.
  if (!spec.editEntries.empty()) {
    edts = Box("edts", Box("elst", Cat({U32(std::uint32_t{spec.editVersion} << 24), spec.editEntries})));
  }
  // Edit version 1 also selects the 64-bit media header, as a media long enough to need such edits
  // can have a duration that 32 bits would cut short.
  auto mdhd = spec.editVersion == 1
                  ? Box("mdhd", Cat({U32(0x01000000), U64(0), U64(0), U32(static_cast<std::uint32_t>(spec.mediaScale)),
                                     U64(mediaDuration), U16(0), U16(0)}))
                  : Box("mdhd", Cat({U32(0), U32(0), U32(0), U32(static_cast<std::uint32_t>(spec.mediaScale)),
                                     U32(static_cast<std::uint32_t>(mediaDuration)), U16(0), U16(0)}));
  // The name is a counted string: 5 is the length of "Video" and must change with it.
  auto hdlr = Box("hdlr", Cat({U32(0), Text("mhlr"), Text("vide"), Text("appl"), U32(0), U32(0),
                               std::vector<std::uint8_t>{5}, Text("Video")}));
  // Without an alias or URL in the spec the samples are in this same file. If both are given the
  // alias wins.
  DataReference reference = SelfDataReference(FourCC("alis"));
  if (!spec.dataReferenceAlias.empty() || !spec.dataReferenceUrl.empty()) {
    reference = DataReference{};
    reference.type = spec.dataReferenceAlias.empty() ? FourCC("url ") : FourCC("alis");
    reference.data = spec.dataReferenceAlias.empty()
                         ? Cat({Text(spec.dataReferenceUrl.c_str()), std::vector<std::uint8_t>{0}})
                         : spec.dataReferenceAlias;
  }
  auto dref = Box("dinf", Built([&](BoxBuilder& b) { WriteDataReferenceBox(b, {reference}); }));
  // The tables through the engine's own box writers: the files are
  // checked against ffprobe, which pins those layouts too.
  SampleTable::Tables tables;
  tables.times = {{frames, spec.frameDuration}};
  tables.hasSyncTable = !spec.syncSamples.empty();
  tables.syncSamples = spec.syncSamples;
  for (auto offset : spec.displayOffsets) tables.displayOffsets.push_back({1, offset});
  // One sample to a chunk throughout, so every sample has its own entry in the offset table.
  tables.chunks = {{1, 1, 1}};
  tables.sampleCount = frames;
  if (spec.frameSizes.empty()) {
    tables.constantSize = spec.frameSize;
  } else {
    tables.sizes = sizes;
  }
  // The samples lie end to end: sizes 3, 15 and 1 from offset 100 start at 100, 103 and 118.
  // MakeMovie must write them in this order without gaps.
  std::uint64_t offset = dataOffset;
  for (std::uint32_t i = 0; i < frames; ++i) {
    tables.chunkOffsets.push_back(offset);
    offset += sizes[i];
  }
  BoxBuilder b;
  WriteSampleDescriptionBox(b, {ImageDescription()});
  WriteTimeToSampleBox(b, tables.times);
  if (!tables.displayOffsets.empty()) WriteDisplayOffsetBox(b, tables.displayOffsets);
  if (tables.hasSyncTable) WriteSyncSampleBox(b, tables.syncSamples);
  WriteSampleToChunkBox(b, tables.chunks);
  // The compact form is given every size, even when all are equal.
  if (spec.compactSizes) {
    b.Bytes(CompactSizesBox(sizes, spec.compactFieldSize));
  } else {
    WriteSampleSizeBox(b, tables);
  }
  WriteChunkOffsetBox(b, tables.chunkOffsets, spec.largeOffsets);
  auto stbl = Box("stbl", b.Data());
  auto minf = Box("minf", Cat({Box("vmhd", Cat({U32(1), Zeros(8)})), dref, stbl}));
  auto mdia = Box("mdia", Cat({mdhd, hdlr, minf}));
  auto trak = Box("trak", Cat({tkhd, edts, mdia}));
  return Box("moov", Cat({mvhd, trak}));
}

}  // namespace

// Each sample is filled with its own number, counted from 1, so a read from the wrong place shows.
// The number is kept in one byte, so sample 256 is filled with 0.
std::vector<std::uint8_t> MakeMovie(const MovieSpec& spec) {
  auto ftyp = Box("ftyp", Cat({Text("qt  "), U32(0x200), Text("qt  ")}));
  const std::vector<std::uint32_t> sizes = FrameSizes(spec);
  std::vector<std::uint8_t> data;
  for (std::uint32_t i = 0; i < sizes.size(); ++i) {
    data.insert(data.end(), sizes[i], static_cast<std::uint8_t>(i + 1));
  }
  auto mdat = Box("mdat", data);
  if (!spec.movieFirst) {
    // The data starts after 'ftyp' and the 8-byte 'mdat' head: 20 + 8 = 28.
    auto moov = MovieBox(spec, static_cast<std::uint32_t>(ftyp.size() + 8));
    return Cat({ftyp, mdat, moov});
  }
  // With the movie box in front, the data's place depends on that box's length. The first pass
  // only measures it and the second writes the real offsets, so the length must not depend on the
  // offset values.
  auto sizing = MovieBox(spec, 0);
  auto moov = MovieBox(spec, static_cast<std::uint32_t>(ftyp.size() + sizing.size() + 8));
  return Cat({ftyp, moov, mdat});
}

}  // namespace media::test
