#include "media/write/SourceBoxes.h"

#include "media/movie/Box.h"
#include "media/movie/ByteReader.h"

namespace media {

namespace {

constexpr std::uint64_t kMaxMovieBox = 256ull << 20;

SourceBoxes::Raw RawOf(const Box& box) {
  const std::uint8_t* start = box.payload.data() - box.headerSize;
  return SourceBoxes::Raw(start, start + box.size);
}

SourceBoxes::Times TimesOf(const Box& box) {
  SourceBoxes::Times times;
  ByteReader r(box.payload);
  std::uint8_t version = r.U8();
  r.Skip(3);
  if (version == 1) {
    times.creation = r.U64();
    times.modification = r.U64();
  } else {
    times.creation = r.U32();
    times.modification = r.U32();
  }
  times.known = r.Ok() && version <= 1;
  return times;
}

bool IsMediaHeader(std::uint32_t type) {
  return type == FourCC("vmhd") || type == FourCC("smhd") || type == FourCC("gmhd") || type == FourCC("nmhd") ||
         type == FourCC("hmhd") || type == FourCC("sthd");
}

// Sample-table boxes the writer makes from the model.
bool IsSampleTable(std::uint32_t type) {
  switch (type) {
    case FourCC("stsd"):
    case FourCC("stts"):
    case FourCC("ctts"):
    case FourCC("stss"):
    case FourCC("stsc"):
    case FourCC("stsz"):
    case FourCC("stz2"):
    case FourCC("stco"):
    case FourCC("co64"):
      return true;
    default:
      return false;
  }
}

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
        std::uint8_t version = r.U8();
        r.Skip(3 + (version == 1 ? 16 : 8));
        id = r.U32();
        if (!r.Ok()) id = 0;
        break;
      }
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
              if (IsMediaHeader(i.type) && track.mediaHeader.empty()) {
                track.mediaHeader = RawOf(i);
              } else if (i.type == FourCC("hdlr")) {
                track.dataHandler = RawOf(i);
              } else if (i.type == FourCC("stbl")) {
                BoxIterator tables(i.payload, 0);
                Box t;
                while (tables.Next(t)) {
                  if (!IsSampleTable(t.type)) track.stbl.push_back(RawOf(t));
                }
              } else if (i.type != FourCC("dinf")) {
                track.minf.push_back(RawOf(i));
              }
            }
          } else if (m.type == FourCC("hdlr")) {
            ByteReader r(m.payload);
            r.Skip(8);
            track.handlerType = r.U32();
            if (!r.Ok()) track.handlerType = 0;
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
  if (id != 0 && out.tracks.count(id) == 0) out.tracks[id] = std::move(track);
}

}  // namespace

SourceBoxes ReadSourceBoxes(std::span<const std::uint8_t> moovPayload) {
  SourceBoxes out;
  BoxIterator children(moovPayload, 0);
  Box box;
  while (children.Next(box)) {
    if (box.type == FourCC("mvhd")) {
      out.movieTimes = TimesOf(box);
    } else if (box.type == FourCC("trak")) {
      ReadTrack(box, out);
    } else if (box.type != FourCC("udta") && box.type != FourCC("mvex")) {
      // The fragments' extension is left out: the movie written describes
      // every sample itself.
      out.moov.push_back(RawOf(box));
    }
  }
  return out;
}

SourceBoxes ReadSourceBoxes(const DataFile& file) {
  std::uint64_t offset = 0;
  while (offset < file.Size()) {
    Box box;
    if (ReadTopLevelBox(file, offset, box) != err::kNone) break;
    if (box.size > file.Size() - offset) break;
    if (box.type == FourCC("moov")) {
      if (box.size > kMaxMovieBox) break;
      std::vector<std::uint8_t> payload(static_cast<std::size_t>(box.size - box.headerSize));
      if (file.Read(offset + box.headerSize, payload) != err::kNone) break;
      return ReadSourceBoxes(payload);
    }
    offset += box.size;
  }
  return {};
}

}  // namespace media
