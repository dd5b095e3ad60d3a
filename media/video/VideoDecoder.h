#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "media/engine/Result.h"
#include "media/video/TrackPictures.h"
#include "media/video/VideoCodecSetup.h"

namespace media::video {

// One picture as it left the decoder: its display time (the pts it was fed
// with) and the bytes of frame buffers it holds.
struct DecodedPicture {
  std::int64_t pts = 0;
  Picture picture;
  std::size_t bytes = 0;
  // libavcodec concealed damage in it, or flagged it corrupt.
  bool damaged = false;
};

// One libavcodec video decoder set up from a description, fed packets and
// drained of pictures in libavcodec's send/receive pattern. Not thread-safe:
// one thread at a time, handed over under the owner's lock.
class VideoDecoder {
 public:
  // media::err::kNoCodec when libavcodec has no decoder or refuses to open it for
  // this setup (bad extradata, a size it cannot make: err::kCodecBadData).
  static Result Open(const VideoCodecSetup& setup, int threads, std::unique_ptr<VideoDecoder>& out);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  enum class Output { kPicture, kNeedInput, kEnded };
  // The next picture in output order, or what the decoder needs instead.
  // Codec errors on a packet are not reported here: that packet's picture
  // simply never comes out.
  Output Receive(DecodedPicture& out);
  // A packet buffer of `size` bytes (with libavcodec's padding) for the next
  // sample to be read into; null when it cannot be had. Reading straight
  // into a reference-counted packet lets decoders such as rawvideo hand out
  // pictures that point into it instead of copying.
  std::uint8_t* NewPacket(std::size_t size);
  // Hands the packet over with pts = display time and dts = decode time,
  // marked a key packet for a sync sample as the demuxer marks it: some
  // decoders read it (PNG adds a non-key picture to the one before).
  // Only after Receive asked for input.
  void SendPacket(std::int64_t pts, std::int64_t dts, bool sync);
  // No more packets: the pictures still held come out, then kEnded.
  void SendEnd();
  // Back to the state of a decoder that has seen nothing.
  void Flush();

  // How often libavcodec has told of damage it concealed since the decoder
  // was opened. Every packet whose picture has come out is counted by then.
  std::uint64_t DamageReports() const;
  int Threads() const;

 private:
  struct Codec;
  explicit VideoDecoder(std::unique_ptr<Codec> codec);
  std::unique_ptr<Codec> codec_;
};

}  // namespace media::video
