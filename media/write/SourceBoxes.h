#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "media/engine/Result.h"
#include "media/movie/DataFile.h"

namespace media {

// What a movie box held that the movie model does not: creation and
// modification times, the media information headers as stored, and every
// box the writer would not make again (clean aperture modes, load
// settings, sample groups, MPEG-4 object descriptors, ...). A writer puts
// them back, so saving a movie keeps what it did not change.
struct SourceBoxes {
  using Raw = std::vector<std::uint8_t>;  // a whole box, header included
  struct Times {
    std::uint64_t creation = 0;
    std::uint64_t modification = 0;
    bool known = false;
  };
  struct TrackBoxes {
    std::uint32_t handlerType = 0;  // whose track these were
    Times trackTimes;
    Times mediaTimes;
    std::vector<Raw> trak;   // children of 'trak' besides tkhd, edts, tref, mdia, udta
    std::vector<Raw> mdia;   // besides mdhd, hdlr, minf
    Raw mediaHeader;         // vmhd, smhd, gmhd, nmhd, ... as stored
    Raw dataHandler;         // the 'hdlr' inside 'minf'
    std::vector<Raw> minf;   // besides the media header, hdlr, dinf, stbl
    std::vector<Raw> stbl;   // besides the sample tables the writer makes
  };
  Times movieTimes;
  std::vector<Raw> moov;  // children of 'moov' besides mvhd, trak, udta and the fragments' 'mvex'
  std::map<std::uint32_t, TrackBoxes> tracks;  // by track ID
};

// Reads them from a 'moov' payload. Damaged parts are left out, and so is
// free space ('free', 'skip', 'wide').
SourceBoxes ReadSourceBoxes(std::span<const std::uint8_t> moovPayload);
// Reads the first top-level 'moov' of `file`, reading only the boxes kept;
// empty boxes when there is none. err::kMemFull when the boxes to keep
// exceed what a save carries over (rather than losing them), or the read's
// error.
Result ReadSourceBoxes(const DataFile& file, SourceBoxes& out);

}  // namespace media
