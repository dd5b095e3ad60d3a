#include "media/movie/ExactRead.h"

#include <cerrno>
#include <limits>
#include <unistd.h>

#include "media/movie/FileFailure.h"

namespace media {

Result ExactRead::Code() const {
  if (ended) return err::kEndOfFile;
  return systemError == 0 ? err::kNone : ResultOf(Tessel::FileErrorFromSystem(systemError));
}

ExactRead ReadExactlyAt(int descriptor, std::uint64_t offset, std::span<std::uint8_t> bytes) {
  // Positions are passed as 64 bits whatever the system's off_t is (32 bits
  // on the Windows build), so no read beyond 2 GiB lands at the start. A
  // range beyond the largest position lies past any file's end.
  constexpr std::uint64_t kLastPosition = std::numeric_limits<std::int64_t>::max();
  if (offset > kLastPosition || bytes.size() > kLastPosition - offset) return ExactRead{true, 0};
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto got = ::pread(descriptor, bytes.data() + done, bytes.size() - done,
                             static_cast<std::int64_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return ExactRead{false, errno != 0 ? errno : EIO};
    }
    if (got == 0) return ExactRead{true, 0};
    done += static_cast<std::size_t>(got);
  }
  return ExactRead{};
}

}  // namespace media
