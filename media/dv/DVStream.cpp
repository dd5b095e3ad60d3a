#include "media/dv/DVStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

#include "media/movie/ExactRead.h"

namespace media::dv {

DVStream::DVStream(std::string path, int descriptor, std::uint64_t fileSize)
    : path_(std::move(path)), descriptor_(descriptor), fileSize_(fileSize) {}

DVStream::~DVStream() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

Result DVStream::Open(const std::string& path, std::unique_ptr<DVStream>& out) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return errno == ENOENT || errno == ENOTDIR ? err::kFileNotFound : err::kIO;
  // Owned from here on, so every early return below closes it.
  std::unique_ptr<DVStream> stream(new DVStream(path, descriptor, 0));

  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return err::kIO;
  if (!S_ISREG(info.st_mode)) return err::kNotAMovieFile;
  stream->fileSize_ = static_cast<std::uint64_t>(info.st_size);

  // Any file may be offered to us, so look at its first blocks before
  // reading a whole frame of it. A capture may begin with damaged frames:
  // the stream starts at the first DV frame within the size of the largest
  // frame, on a frame boundary, as a reader that resynchronises finds it.
  const std::size_t searched = static_cast<std::size_t>(
      std::min<std::uint64_t>(stream->fileSize_, std::uint64_t{kMaxFrameSize} + 8 * kDIFBlockSize));
  std::vector<std::uint8_t> head(searched);
  if (stream->Read(0, head) != err::kNone) return err::kIO;
  const std::optional<std::size_t> start = FindDVFrameStart(head, kMaxFrameSize);
  if (!start) return err::kNotAMovieFile;
  stream->firstFrame_ = *start;
  // The first frame tells everything; no frame is larger than kMaxFrameSize.
  head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(stream->fileSize_ - *start, kProbeSize)));
  if (stream->Read(*start, head) != err::kNone) return err::kIO;
  if (const Result result = ParseDVStreamFormat(head, stream->format_); result != err::kNone)
    return result;
  // What comes before it must be whole frames of the stream's size.
  if (*start % stream->format_.frameSize != 0) return err::kNotAMovieFile;

  const std::uint64_t frames = (stream->fileSize_ - stream->firstFrame_) / stream->format_.frameSize;
  stream->frameCount_ = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(frames, std::numeric_limits<std::int32_t>::max()));
  out = std::move(stream);
  return err::kNone;
}

Result DVStream::ReadFrame(std::uint32_t index, std::vector<std::uint8_t>& bytes) const {
  if (index >= frameCount_) return err::kParam;
  bytes.resize(format_.frameSize);
  return ReadFrame(index, std::span<std::uint8_t>(bytes));
}

Result DVStream::ReadFrame(std::uint32_t index, std::span<std::uint8_t> bytes) const {
  if (index >= frameCount_ || bytes.size() < format_.frameSize) return err::kParam;
  return Read(FrameOffset(index), bytes.first(format_.frameSize)) == err::kNone ? err::kNone : err::kIO;
}

Result DVStream::Read(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
  if (!RangeFits(offset, bytes.size(), fileSize_)) return err::kEndOfFile;
  return ReadExactlyAt(descriptor_, offset, bytes).Code();
}

}  // namespace media::dv
