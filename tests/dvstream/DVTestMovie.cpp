/*
 * Builds a small QuickTime movie in memory: an mdat box with the frames, then a moov box that
 * describes them once per track. Boxes are assembled from the inside out, because adding a child
 * copies its bytes as they stand at that moment. The tracks share one chunk, which starts right
 * behind the mdat header.
 */
#include "DVTestMovie.h"

#include <string>

#include "media/engine/Result.h"

namespace dvtest {
namespace {

using media::FourCC;

// Big-endian byte buffer for one box. Its first four bytes are a zero placeholder for the size,
// filled in only in the copy that Done() returns.
class Box {
 public:
  explicit Box(std::uint32_t type) { U32(0); U32(type); }
  Box& U8(std::uint8_t v) { bytes_.push_back(v); return *this; }
  Box& U16(std::uint16_t v) { U8(std::uint8_t(v >> 8)); return U8(std::uint8_t(v)); }
  Box& U32(std::uint32_t v) { U16(std::uint16_t(v >> 16)); return U16(std::uint16_t(v)); }
  Box& Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); return *this; }
  Box& Bytes(const std::vector<std::uint8_t>& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  Box& Child(const Box& child) { return Bytes(child.Done()); }
  // The identity matrix: 0x10000 is 1.0 in 16.16 fixed point, and the last entry is 1.0 in 2.30.
  Box& Matrix() {
    return U32(0x10000).U32(0).U32(0).U32(0).U32(0x10000).U32(0).U32(0).U32(0).U32(0x40000000);
  }
  // The size counts the header too: a box with four payload bytes is 12 long and starts 00 00 00
  // 0C.
  std::vector<std::uint8_t> Done() const {
    std::vector<std::uint8_t> out = bytes_;
    const auto size = std::uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(size >> (24 - 8 * i));
    return out;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::vector<std::uint8_t> WrapInMovie(const std::vector<std::uint8_t>& frames,
                                      std::uint32_t sampleCount, std::uint32_t sampleSize,
                                      const std::vector<MovieTrack>& tracks) {
  Box mdat(FourCC("mdat"));
  mdat.Bytes(frames);
  const std::vector<std::uint8_t> mdatBytes = mdat.Done();
  // A file offset: four size bytes and four type bytes precede the frames. It holds only while
  // mdat is the first box of the movie.
  const std::uint32_t firstSample = 8;

  // The first track sets the movie's time scale, so there must be at least one track.
  const std::int32_t movieScale = tracks.front().timeScale;
  const std::uint32_t movieDuration = sampleCount * tracks.front().sampleDuration;
  Box moov(FourCC("moov"));
  moov.Child(Box(FourCC("mvhd"))
                 .U32(0).U32(0).U32(0).U32(std::uint32_t(movieScale)).U32(movieDuration)
                 .U32(0x10000).U16(0x100).Zeros(10).Matrix().Zeros(24)
                 .U32(std::uint32_t(tracks.size() + 1)));
  std::uint32_t trackId = 1;
  for (const MovieTrack& track : tracks) {
    const bool video = track.handler == FourCC("vide");
    const std::uint32_t duration = sampleCount * track.sampleDuration;
    Box stbl(FourCC("stbl"));
    // One run of equal durations, one chunk with every sample, and a non-zero common size, which
    // makes a per-sample size table unnecessary.
    stbl.Child(Box(FourCC("stsd")).U32(0).U32(1).Bytes(track.description))
        .Child(Box(FourCC("stts")).U32(0).U32(1).U32(sampleCount).U32(track.sampleDuration))
        .Child(Box(FourCC("stsc")).U32(0).U32(1).U32(1).U32(sampleCount).U32(1))
        .Child(Box(FourCC("stsz")).U32(0).U32(sampleSize).U32(sampleCount))
        .Child(Box(FourCC("stco")).U32(0).U32(1).U32(firstSample));
    Box minf(FourCC("minf"));
    if (video) {
      minf.Child(Box(FourCC("vmhd")).U32(1).U16(0).Zeros(6));
    } else {
      minf.Child(Box(FourCC("smhd")).U32(0).U16(0).U16(0));
    }
    minf.Child(Box(FourCC("dinf")).Child(
             Box(FourCC("dref")).U32(0).U32(1).Child(Box(FourCC("alis")).U32(1))))
        .Child(stbl);
    Box mdia(FourCC("mdia"));
    mdia.Child(Box(FourCC("mdhd")).U32(0).U32(0).U32(0).U32(std::uint32_t(track.timeScale))
                   .U32(duration).U16(0).U16(0))
        .Child(Box(FourCC("hdlr")).U32(0).U32(FourCC("mhlr")).U32(track.handler).U32(0).U32(0)
                   .U32(0).U8(0))
        .Child(minf);
    // Rescaled from track to movie units, rounding down. The product needs 64 bits: 1,600,000
    // units at 48000 in a movie of scale 30000 pass through 48,000,000,000 to give 1,000,000.
    const std::uint32_t movieTrackDuration = std::uint32_t(
        std::uint64_t(duration) * std::uint64_t(movieScale) / std::uint64_t(track.timeScale));
    moov.Child(Box(FourCC("trak"))
                   .Child(Box(FourCC("tkhd")).U32(7).U32(0).U32(0).U32(trackId++).U32(0)
                              .U32(movieTrackDuration).Zeros(8).U16(0).U16(0)
                              .U16(video ? 0 : 0x100).U16(0).Matrix()
                              .U32(std::uint32_t(track.width) << 16)
                              .U32(std::uint32_t(track.height) << 16))
                   .Child(mdia));
  }
  std::vector<std::uint8_t> movie = mdatBytes;
  const std::vector<std::uint8_t> moovBytes = moov.Done();
  movie.insert(movie.end(), moovBytes.begin(), moovBytes.end());
  return movie;
}

}  // namespace dvtest
