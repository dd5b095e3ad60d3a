#include "media/movie/ReadAhead.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media/movie/DataFile.h"

namespace media {

Result ReadAhead::Read(const std::shared_ptr<DataFile>& file, std::uint64_t offset, std::span<std::uint8_t> bytes) {
  if (!file) return err::kParam;
  const std::uint64_t size = file->Size();
  if (offset > size || bytes.size() > size - offset) return err::kEndOfFile;
  if (bytes.empty()) return err::kNone;
  if (file == file_ && offset >= start_ && offset - start_ <= window_.size() &&
      bytes.size() <= window_.size() - (offset - start_)) {
    std::memcpy(bytes.data(), window_.data() + (offset - start_), bytes.size());
    return err::kNone;
  }
  if (bytes.size() >= capacity_) {
    ++fileReads_;
    return file->Read(offset, bytes);
  }
  // The window never reaches past the end of the file, so a read ahead of
  // the last sample asks for no byte the file does not hold.
  const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(capacity_, size - offset));
  file_.reset();
  try {
    window_.resize(length);
  } catch (const std::bad_alloc&) {
    window_.clear();
    ++fileReads_;
    return file->Read(offset, bytes);
  }
  ++fileReads_;
  if (file->Read(offset, window_) != err::kNone) {
    // The window asked for more than the read did (a file cut short since
    // it was opened, say): the read alone answers, as it would without one.
    window_.clear();
    ++fileReads_;
    return file->Read(offset, bytes);
  }
  file_ = file;
  start_ = offset;
  std::memcpy(bytes.data(), window_.data(), bytes.size());
  return err::kNone;
}

}  // namespace media
