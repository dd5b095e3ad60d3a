#pragma once
#include <cstdint>
#include <memory>

#include "media/engine/Result.h"

extern "C" {
struct AVFrame;
}

namespace media {
class Media;
class Track;
}  // namespace media

namespace media::video {

namespace err {
// Decoding failed: a damaged or truncated sample, or a decoder that gave no
// picture for a sample it was fed (the toolbox's codecErr).
constexpr Result kCodec = -8960;
// A picture whose size the decoder cannot make (the toolbox's
// codecBadDataErr).
constexpr Result kCodecBadData = -8969;
}  // namespace err

// A decoded picture as libavcodec delivers it. The frame is shared with the
// decoder's queue and never changed once handed out, so holding it is safe
// while the decoder moves on.
using Picture = std::shared_ptr<const AVFrame>;

// What the decoders of one video track did since it was opened, for tests
// and benchmarks of the access pattern.
struct DecodeCounters {
  std::uint64_t packetsFed = 0;      // samples handed to a decoder
  std::uint64_t fileReads = 0;       // reads of the file those samples took
  std::uint64_t seeks = 0;           // restarts at a sync sample
  std::uint64_t decodersOpened = 0;  // one per sample description used, plus reopenings
  // Moves to another description's decoder at the first sample of its run.
  std::uint64_t decoderSwitches = 0;
  // Times the worker began decoding ahead, and the most pictures (and their
  // bytes) ever queued between the decoder and the caller.
  std::uint64_t aheadStarts = 0;
  std::uint64_t aheadQueueFull = 0;  // times the worker waited on a full queue
  std::uint64_t queuedPicturesHighWater = 0;
  std::uint64_t queuedBytesHighWater = 0;
};

// How a track's pictures are decoded. The defaults suit playback and
// export; tests and benchmarks change them to look at one part alone.
struct PictureOptions {
  // Decode the next pictures on a worker thread once requests walk
  // forward picture by picture.
  bool decodeAhead = true;
  // At most this many pictures, and no new one once this many bytes, are
  // queued ahead of the caller.
  std::uint32_t aheadPictures = 6;
  std::uint64_t aheadBytes = std::uint64_t{192} << 20;
  // libavcodec's own threads per decoder; 0 picks from the machine.
  int codecThreads = 0;
};

// The pictures of one video track's media, by media time. Owns one decoder
// per sample description, opened on first use and kept while requests move
// forward; a request that is not ahead of the decoder restarts it at the sync
// sample that the picture needs. Any request gives exactly the picture that
// decoding the media from its first sample would show at that time.
class TrackPictures {
 public:
  // err::kNoCodec when no decoder exists for the track's first sample
  // description; nothing is decoded yet.
  // The track (and its media) must outlive the pictures and stay unchanged
  // while they exist: the worker reads its sample table.
  static Result Open(const Track& track, std::unique_ptr<TrackPictures>& out);
  static Result Open(const Track& track, const PictureOptions& options, std::unique_ptr<TrackPictures>& out);
  ~TrackPictures();
  TrackPictures(const TrackPictures&) = delete;
  TrackPictures& operator=(const TrackPictures&) = delete;

  // The picture displayed at media time `mediaTime` (the media's time
  // scale): the sample whose display interval holds it (composition offsets
  // applied), or the last one before it. `sampleNumber` receives that
  // sample's number (1-based, decode order) and `descriptionIndex` its
  // sample description. err::kNoCodec when that description has no
  // decoder, err::kCodec when its picture cannot be decoded, the file's
  // error when a sample cannot be read; `out` is null then.
  Result PictureAt(std::int64_t mediaTime, Picture& out, std::uint32_t* sampleNumber = nullptr,
                   std::uint32_t* descriptionIndex = nullptr);

  // The same by sample number; err::kInvalidSampleNum outside the media.
  Result PictureOfSample(std::uint32_t sampleNumber, Picture& out);

  // Stops decoding ahead and drops what was decoded, as any request that
  // does not continue the walk does; for a caller about to leave the track
  // alone for a while.
  void StopDecodingAhead();

  DecodeCounters Counters() const;

 private:
  struct State;
  explicit TrackPictures(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace media::video
