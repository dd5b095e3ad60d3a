#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "media/engine/Result.h"
#include "media/movie/Descriptions.h"
#include "media/movie/EditList.h"

namespace media {

class Movie;
class Track;

namespace audio {
class TrackDecoder;
class TrackResampler;
}  // namespace audio

// The description of the samples an extraction delivers: the same 40-byte
// stream description a sound description reads into.
using ExtractionFormat = StreamDescription;

constexpr std::uint32_t kExtractionFormatLinearPCM = FourCC("lpcm");
constexpr std::uint32_t kExtractionFlagIsFloat = 0x1;
constexpr std::uint32_t kExtractionFlagIsBigEndian = 0x2;
constexpr std::uint32_t kExtractionFlagIsPacked = 0x8;
constexpr std::uint32_t kExtractionFlagIsNonInterleaved = 0x20;
// Flag bit of a fill: the extraction has delivered its last frame.
constexpr std::uint32_t kExtractionComplete = 0x1;

// One buffer a fill writes into: `channels` interleaved float channels,
// `byteSize` bytes of room (set to the bytes written by the fill).
struct ExtractionBuffer {
  std::uint32_t channels = 0;
  std::uint32_t byteSize = 0;
  void* data = nullptr;
};

// Pulls the sound of a movie as 32-bit float samples: every enabled sound
// track decoded (uncompressed formats directly, the others through
// libavcodec), edits applied so frame 0 is the first sample the movie plays,
// tracks at another rate resampled with libswresample. Positions are sample
// frames at the extraction's rate. With all channels discrete, the tracks'
// channels follow each other in track order; otherwise the tracks are mixed
// onto the extraction's channels.
class MovieAudioExtraction {
 public:
  // err::kInvalidMovie without a movie; err::kInvalidTrack when no enabled
  // track holds sound; a track's open error (err::kNoCodec for a format
  // nothing decodes) otherwise.
  static Result Begin(Movie* movie, std::uint32_t flags, std::unique_ptr<MovieAudioExtraction>& out);
  ~MovieAudioExtraction();
  MovieAudioExtraction(const MovieAudioExtraction&) = delete;
  MovieAudioExtraction& operator=(const MovieAudioExtraction&) = delete;

  ExtractionFormat Format() const;
  // Only 32-bit native-endian float linear PCM, 1 to 1024 channels, at a
  // positive rate, is accepted (err::kParam otherwise). A new rate keeps the
  // current time in seconds.
  Result SetFormat(const ExtractionFormat& format);

  // The channel layout as a caller hands it over (tag, bitmap, description
  // count, descriptions, native order). Kept and answered back; with all
  // channels discrete it does not reorder anything.
  Result Layout(std::vector<std::uint8_t>& out) const;
  Result SetLayout(std::span<const std::uint8_t> layout);

  bool AllChannelsDiscrete() const { return discrete_; }
  void SetAllChannelsDiscrete(bool discrete) { discrete_ = discrete; }

  // The next frame a fill delivers, in `scale` units (the extraction's rate
  // when scale is 0).
  std::int64_t CurrentTime(std::int32_t scale = 0) const;
  // err::kParam for a negative time or a scale below 1.
  Result SetCurrentTime(std::int64_t value, std::int32_t scale);
  // The frame after the last one any track plays.
  std::int64_t EndFrame() const;

  // Fills up to `frames` frames (fewer when the buffers hold fewer or the
  // sound ends) and answers how many it delivered; `flags` gets
  // kExtractionComplete once the end is reached. err::kParam when the
  // buffers are empty or missing; read errors of the file pass through.
  Result Fill(std::uint32_t& frames, std::span<ExtractionBuffer> buffers, std::uint32_t& flags);

  // For tests: the decoders' counts of packets decoded and seeks made.
  std::uint64_t PacketsDecoded() const;
  std::uint64_t Seeks() const;
  std::uint32_t SourceChannels() const { return sourceChannels_; }

 private:
  struct Source;
  MovieAudioExtraction() = default;
  Result Produce(Source& source, std::int64_t start, std::int64_t count, float* const* out);
  Result ReadMedia(Source& source, std::int64_t mediaFrame, std::int64_t count, float* const* out);
  std::int64_t TrackEnd(const Source& source) const;
  // Where the sound of the track's last edit ends when that edit ends
  // inside a sample (a compressed packet, AAC's 1024 frames) that the media
  // goes on after: that sample's end, in extraction frames of the track's
  // time. `spanStart` is where the edit starts, `spanEnd` where it ends by
  // its duration (returned when it does not end inside such a sample).
  std::int64_t PlayedOutEnd(const Source& source, const Edit& edit, std::int64_t spanStart,
                            std::int64_t spanEnd) const;

  Movie* movie_ = nullptr;
  std::vector<std::unique_ptr<Source>> sources_;
  std::uint32_t sourceChannels_ = 0;
  bool formatSet_ = false;
  ExtractionFormat format_{};
  bool discrete_ = false;
  std::vector<std::uint8_t> layout_;
  std::int64_t current_ = 0;
  std::vector<std::vector<float>> scratch_;
};

namespace testing {
// Makes every fill deliver nothing while reporting neither the end nor an
// error, as a source that stalls would; callers must give up rather than
// ask again forever.
void SetStalledFills(bool stalled);
}  // namespace testing

}  // namespace media
