#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "media/engine/Result.h"
#include "media/video/VideoDecoder.h"

namespace media::video {

// How far the worker may decode ahead of the caller: it decodes no further
// picture once either limit is reached.
struct AheadLimits {
  std::size_t pictures = 6;
  std::size_t bytes = std::size_t{192} << 20;
};

// What one step of the active decoder gave.
struct DecodeStep {
  enum class Kind { kPicture, kReadFailure, kEnded };
  Kind kind = Kind::kEnded;
  DecodedPicture picture;
  // kReadFailure: the display time of the sample that could not be read,
  // and the file's error.
  std::int64_t failedPts = 0;
  Result failure = 0;
  // The last sample (decode order) handed to the decoder so far.
  std::uint32_t fedThrough = 0;
};

// The pictures that came out of the active decoder and were not yet asked
// for, by display time, and the worker thread that adds to them ahead of the
// caller. The decoder is driven by the `decode` step, on the worker while it
// runs and on the caller's thread otherwise, never on both: the caller only
// steps the decoder after Take said the worker is not running, and the
// worker only starts when the caller asks. Everything the two share is
// behind one mutex.
class DecodeAhead {
 public:
  using Step = std::function<void(DecodeStep&)>;
  DecodeAhead(Step decode, AheadLimits limits);
  // Stops the worker and waits for it.
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // Lets the worker decode ahead, unless the decoder has ended.
  void Start();
  // Waits until the worker has finished its step and stopped; the caller
  // then owns the decoder.
  void Stop();
  bool Running() const;
  // After Stop: forgets what is queued, for a decoder that starts again.
  void Reset();

  enum class Found { kPicture, kMissing, kReadFailure, kNeedDecode };
  // The picture displayed at `pts` (of sample `wanted`, decode order);
  // pictures displayed before it are dropped. kMissing when it will not
  // come: a later picture came out after the sample was fed, or the decoder
  // ended. kReadFailure with the file's error when its sample could not be
  // read. kNeedDecode when the caller must step the decoder itself and
  // Publish the step (the worker is not running). Waits for the worker
  // while it runs.
  Found Take(std::int64_t pts, std::uint32_t wanted, DecodedPicture& out, Result& failure);
  // Records a step the caller made itself.
  void Publish(DecodeStep& step);
  // The last sample handed to the decoder.
  std::uint32_t FedThrough() const;

  std::size_t PictureHighWater() const;
  std::size_t ByteHighWater() const;
  std::uint64_t Starts() const;
  // Times the worker found the queue full and waited for the caller.
  std::uint64_t FullWaits() const;
  const AheadLimits& Limits() const { return limits_; }

 private:
  void Run();
  void PublishLocked(DecodeStep& step);
  bool RoomLocked() const;

  const Step decode_;
  const AheadLimits limits_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool running_ = false;
  bool stopRequested_ = false;
  bool quit_ = false;
  bool ended_ = false;
  std::uint32_t fedThrough_ = 0;
  std::map<std::int64_t, DecodedPicture> pictures_;
  std::map<std::int64_t, Result> failures_;
  std::size_t bytes_ = 0;
  std::size_t pictureHighWater_ = 0;
  std::size_t byteHighWater_ = 0;
  std::uint64_t starts_ = 0;
  std::uint64_t fullWaits_ = 0;
  std::thread worker_;  // last: started once everything it uses exists
};

}  // namespace media::video
