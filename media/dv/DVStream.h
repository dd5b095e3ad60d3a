#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "media/dv/DVStreamFormat.h"
#include "media/engine/Result.h"
#include "media/movie/ByteSource.h"

namespace media::dv {

// An open raw DV stream file: its format and its frames, which lie back to
// back from the first frame in the file (its start, unless the capture
// began with bytes that are no DV frame), all of one size. A partial frame
// at the end (an interrupted capture) is not counted; a damaged frame
// between whole ones keeps its place, so the frames after it keep theirs. Reads are positioned, so one
// stream may be read from several threads, and read as any byte source.
class DVStream final : public ByteSource {
 public:
  // err::kFileNotFound or err::kIO when the file cannot be opened or read;
  // err::kNotAMovieFile when no DV frame starts within its first
  // kMaxFrameSize bytes;
  // err::kInvalidMovie when it does but holds no whole frame of a kind we
  // know (see ParseDVStreamFormat).
  static Result Open(const std::string& path, std::unique_ptr<DVStream>& out);

  ~DVStream();
  DVStream(const DVStream&) = delete;
  DVStream& operator=(const DVStream&) = delete;

  const std::string& Path() const { return path_; }
  const DVStreamFormat& Format() const { return format_; }
  std::uint64_t Size() const override { return fileSize_; }
  // As ByteSource::Read, within the size the file had when opened.
  Result Read(std::uint64_t offset, std::span<std::uint8_t> bytes) const override;
  std::uint32_t FrameCount() const { return frameCount_; }
  // Byte offset of frame `index` (0-based) in the file.
  std::uint64_t FrameOffset(std::uint32_t index) const {
    return firstFrame_ + std::uint64_t{index} * format_.frameSize;
  }

  // Copies frame `index` into `bytes` (resized to the frame size).
  // err::kParam for an index past the last frame, err::kIO when the read
  // fails or comes up short (the file shrank under us).
  Result ReadFrame(std::uint32_t index, std::vector<std::uint8_t>& bytes) const;
  // The same into a caller's buffer of at least the frame size.
  Result ReadFrame(std::uint32_t index, std::span<std::uint8_t> bytes) const;

 private:
  DVStream(std::string path, int descriptor, std::uint64_t fileSize);

  std::string path_;
  int descriptor_ = -1;
  std::uint64_t fileSize_ = 0;
  std::uint64_t firstFrame_ = 0;  // offset of frame 0
  DVStreamFormat format_;
  std::uint32_t frameCount_ = 0;
};

}  // namespace media::dv
