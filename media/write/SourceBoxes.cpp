/*
 * Gathers from a movie box the parts that a rewrite would otherwise lose. Both entry points hand
 * the box's direct children to AddMovieChild, which files each as movie times, a track or a raw
 * copy; ReadTrack sorts a track's nested boxes in the same way. The payload overload walks memory
 * already loaded, while the file overload finds the box itself and loads one child at a time.
 * Everything kept is copied, so the result does not depend on the buffers it was read from.
 */
#include "media/write/SourceBoxes.h"

#include "media/movie/Box.h"
#include "media/movie/BoxCatalog.h"
#include "media/movie/ByteReader.h"
#include "media/movie/HandlerBox.h"
#include "media/movie/HeaderBoxes.h"

namespace media {

namespace {

// The most of a movie box's own boxes a save carries over.
constexpr std::uint64_t kMaxKept = 256ull << 20;

// The payload must lie directly behind its header in one buffer, because the start is found by
// stepping back over the header. A box size counts the header too: with an 8-byte header and a
// size of 20, the copy starts 8 bytes before the payload and takes 20.
SourceBoxes::Raw RawOf(const Box& box) {
  const std::uint8_t* start = box.payload.data() - box.headerSize;
  return SourceBoxes::Raw(start, start + box.size);
}

SourceBoxes::Times TimesOf(const Box& box) {
  SourceBoxes::Times times;
  ByteReader r(box.payload);
  const HeaderOpening opening = ReadHeaderOpening(r);
  times.creation = opening.creation;
  times.modification = opening.modification;
  // A short header or a version above 1 leaves the times marked unknown, whatever values were
  // read.
  times.known = r.Ok() && opening.version <= 1;
  return times;
}

// The boxes are gathered in a local first and filed at the end, since the ID they are filed under
// may come after other children.
void ReadTrack(const Box& trak, SourceBoxes& out) {
  SourceBoxes::TrackBoxes track;
  std::uint32_t id = 0;
  BoxIterator children(trak.payload, 0);
  Box box;
  while (children.Next(box)) {
    switch (box.type) {
      case FourCC("tkhd"): {
        track.trackTimes = TimesOf(box);
        ByteReader r(box.payload);
        ReadHeaderOpening(r);
        id = r.U32();
        // An ID that could not be read becomes 0, and a track with ID 0 is dropped at the end.
        if (!r.Ok()) id = 0;
        break;
      }
      // Listed so that they do not reach the default case, which would keep them as raw copies.
      case FourCC("edts"):
      case FourCC("tref"):
      case FourCC("udta"):
        break;
      case FourCC("mdia"): {
        BoxIterator media(box.payload, 0);
        Box m;
        while (media.Next(m)) {
          if (m.type == FourCC("mdhd")) {
            track.mediaTimes = TimesOf(m);
          } else if (m.type == FourCC("minf")) {
            BoxIterator information(m.payload, 0);
            Box i;
            while (information.Next(i)) {
              // The first media header takes the slot; a further one falls through to the minf
              // list.
              if (HasRole(i.type, kMediaHeaderBox) && track.mediaHeader.empty()) {
                track.mediaHeader = RawOf(i);
              } else if (i.type == FourCC("hdlr")) {
                track.dataHandler = RawOf(i);
              } else if (i.type == FourCC("stbl")) {
                BoxIterator tables(i.payload, 0);
                Box t;
                while (tables.Next(t)) {
                  if (!HasRole(t.type, kSampleTableBox)) track.stbl.push_back(RawOf(t));
                }
              } else if (i.type != FourCC("dinf")) {
                track.minf.push_back(RawOf(i));
              }
            }
          } else if (m.type == FourCC("hdlr")) {
            std::uint32_t component = 0;
            if (!ReadHandlerTypes(m.payload, component, track.handlerType)) track.handlerType = 0;
          } else {
            track.mdia.push_back(RawOf(m));
          }
        }
        break;
      }
      default:
        track.trak.push_back(RawOf(box));
        break;
    }
  }
  // When two tracks share an ID, the first one stays and the later one is ignored.
  if (id != 0 && out.tracks.count(id) == 0) out.tracks[id] = std::move(track);
}

void AddMovieChild(const Box& box, SourceBoxes& out) {
  if (box.type == FourCC("mvhd")) {
    out.movieTimes = TimesOf(box);
  } else if (box.type == FourCC("trak")) {
    ReadTrack(box, out);
  } else if (!HasRole(box.type, kWrittenMovieChild) && !IsPaddingBox(box.type)) {
    // Padding is not kept: the new movie box is written whole.
    out.moov.push_back(RawOf(box));
  }
}

}  // namespace

SourceBoxes ReadSourceBoxes(std::span<const std::uint8_t> moovPayload) {
  SourceBoxes out;
  BoxIterator children(moovPayload, 0);
  Box box;
  while (children.Next(box)) AddMovieChild(box, out);
  return out;
}

Result ReadSourceBoxes(const DataFile& file, SourceBoxes& out) {
  out = SourceBoxes{};
  std::uint64_t offset = 0;
  while (offset < file.Size()) {
    Box moov;
    // An unreadable box, or one that claims more than the rest of the file, ends the search as if
    // there were no movie box: success, with nothing kept.
    if (ReadTopLevelBox(file, offset, moov) != err::kNone || moov.size > file.Size() - offset) return err::kNone;
    if (moov.type != FourCC("moov")) {
      offset += moov.size;
      continue;
    }
    // Child by child from the file: what the writer makes again itself and
    // free space are passed over unread, so only the boxes it keeps cost
    // memory, and those are bounded.
    const std::uint64_t end = moov.offset + moov.size;
    std::uint64_t held = 0;
    Box child;
    // The walk stops at the first child that cannot be read, which is also how it ends at the
    // box's end. Children taken before that stay.
    for (std::uint64_t at = moov.offset + moov.headerSize; ReadChildBox(file, at, end, child) == err::kNone;
         at += child.size) {
      // The movie header and the tracks are read whatever their role, because times and unknown
      // boxes must be taken out of them.
      if (!HasRole(child.type, kWrittenMovieChild) || child.type == FourCC("mvhd") || child.type == FourCC("trak")) {
        if (IsPaddingBox(child.type)) continue;
        // Compared by subtraction so the sum cannot overflow; held never passes the limit. With
        // 200 MiB held, 56 MiB remain, so a child of 100 MiB is refused.
        if (child.size > kMaxKept - held) return err::kMemFull;
        held += child.size;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(child.size));
        if (Result r = file.Read(at, bytes); r != err::kNone) return r;
        // The bytes hold the whole child, header first, as RawOf needs. They live until the end of
        // this block, and AddMovieChild copies what it keeps before then.
        child.payload = std::span<const std::uint8_t>(bytes).subspan(child.headerSize);
        AddMovieChild(child, out);
      }
    }
    return err::kNone;
  }
  return err::kNone;
}

}  // namespace media
