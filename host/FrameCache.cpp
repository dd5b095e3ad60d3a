/*
 * Keeps references to frame buffers under file, stream and frame number, and drops the least
 * recently used when their bytes exceed the capacity. The list recent_ holds the entries, latest
 * used first, while index_ maps a key to its positions in that list, one for each format and size.
 * The two must change together with bytes_, which Drop does for removals. AddFrame takes a
 * reference for the cache and FindFrame one for its caller. Drop and DropToCapacity expect mutex_
 * to be held already.
 */
#include "host/FrameCache.h"

#include <algorithm>
#include <new>

#include "host/FrameBuffers.h"

namespace reelwick::refhost {

namespace {

// Zero is a wildcard for the pixel format, but for the size only when both sides are zero: 0 x 0
// fits a 1920 x 1080 frame, 0 x 1080 does not.
bool Matches(const host::VPixFormat& wanted, std::uint32_t pixelFormat, std::int32_t width, std::int32_t height) {
  const bool anySize = wanted.width == 0 && wanted.height == 0;
  const bool size = anySize || (wanted.width == width && wanted.height == height);
  return size && (wanted.pixelFormat == 0 || wanted.pixelFormat == pixelFormat);
}

}  // namespace

FrameCache& FrameCache::Instance() {
  // Never destroyed, like the buffers it refers to.
  static auto* cache = new FrameCache();
  return *cache;
}

std::size_t FrameCache::KeyHash::operator()(const Key& key) const {
  // The casts to unsigned keep a negative number from spreading its sign into the upper 32 bits.
  std::uint64_t h = static_cast<std::uint32_t>(key.fileRef);
  h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(key.streamIndex);
  h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(key.frameNumber);
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// Erasing the list node comes last, because the key, size and handle are read from it. A key left
// without positions goes too, so index_ holds no empty vectors.
void FrameCache::Drop(Position position) {
  const auto slot = index_.find(position->key);
  if (slot != index_.end()) {
    std::vector<Position>& positions = slot->second;
    positions.erase(std::remove(positions.begin(), positions.end(), position), positions.end());
    if (positions.empty()) index_.erase(slot);
  }
  bytes_ -= position->bytes;
  // This frees the buffer only if nobody else holds a reference.
  FrameBuffers::Instance().Release(position->frame);
  recent_.erase(position);
  ++statistics_.dropped;
}

// The latest entry stays even when it alone is too large. With a capacity of 100, two frames of 60
// lose the older one, while a single frame of 150 is kept.
void FrameCache::DropToCapacity() {
  while (bytes_ > capacity_ && recent_.size() > 1) Drop(std::prev(recent_.end()));
}

std::int32_t FrameCache::AddFrame(std::int32_t fileRef, std::int32_t streamIndex, host::VPixHandle frame,
                                  std::int32_t frameNumber) {
  FrameBuffers& buffers = FrameBuffers::Instance();
  const auto buffer = buffers.Find(frame);
  if (buffer == nullptr) return kVPixUnknownHandle;
  if (buffer->IsRaw()) return kVPixBadParameter;
  const Key key{fileRef, streamIndex, frameNumber};
  std::lock_guard<std::mutex> lock(mutex_);
  try {
    std::vector<Position>& positions = index_[key];
    positions.reserve(positions.size() + 1);
    // One frame per number and format: a newer read of it replaces the older.
    for (const Position position : std::vector<Position>(positions)) {
      if (position->pixelFormat == buffer->PixelFormat() && position->width == buffer->Width() &&
          position->height == buffer->Height()) {
        // The same handle again changes neither its place in recent_ nor the statistics.
        if (position->frame == frame) return kVPixSuccess;  // already kept
        Drop(position);
      }
    }
    // Drop may have erased the key with its last position, so the vector is looked up again
    // instead of using the earlier reference.
    std::vector<Position>& kept = index_[key];
    // Reserving here means the push_back after Retain cannot throw and strand a reference.
    kept.reserve(kept.size() + 1);
    recent_.push_front(Entry{key, frame, buffer->PixelFormat(), buffer->Width(), buffer->Height(), buffer->Size()});
    // The handle may have been released since Find, so a refusal takes the new entry out again.
    if (const std::int32_t retained = buffers.Retain(frame); retained != kVPixSuccess) {
      recent_.pop_front();
      if (kept.empty()) index_.erase(key);
      return retained;
    }
    kept.push_back(recent_.begin());
  } catch (const std::bad_alloc&) {
    // Only an empty vector can be left over here, as nothing allocates after Retain. Frames
    // already replaced stay dropped.
    const auto slot = index_.find(key);
    if (slot != index_.end() && slot->second.empty()) index_.erase(slot);
    return kVPixOutOfMemory;
  }
  bytes_ += buffer->Size();
  ++statistics_.added;
  DropToCapacity();
  return kVPixSuccess;
}

std::int32_t FrameCache::FindFrame(std::int32_t fileRef, std::int32_t streamIndex, std::int32_t frameNumber,
                                   std::int32_t formatCount, const host::VPixFormat* formats,
                                   host::VPixHandle* frame) {
  if (frame == nullptr) return kVPixBadParameter;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto slot = index_.find(Key{fileRef, streamIndex, frameNumber});
  const Position* chosen = nullptr;
  if (slot != index_.end()) {
    const std::vector<Position>& positions = slot->second;
    // Without a format list, the earliest added of the frames still kept under this key is chosen.
    if (formatCount <= 0 || formats == nullptr) {
      if (!positions.empty()) chosen = &positions.front();
    } else {
      // The caller's order is its preference.
      for (std::int32_t i = 0; i < formatCount && chosen == nullptr; ++i) {
        for (const Position& position : positions) {
          if (Matches(formats[i], position->pixelFormat, position->width, position->height)) {
            chosen = &position;
            break;
          }
        }
      }
    }
  }
  if (chosen == nullptr) {
    ++statistics_.missed;
    return kVPixNotCached;
  }
  const Position position = *chosen;
  if (const std::int32_t retained = FrameBuffers::Instance().Retain(position->frame); retained != kVPixSuccess) {
    return retained;
  }
  // Splicing moves the node without invalidating iterators, so the positions stored in index_ stay
  // valid.
  recent_.splice(recent_.begin(), recent_, position);
  *frame = position->frame;
  ++statistics_.found;
  return kVPixSuccess;
}

void FrameCache::SetCapacity(std::int64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A negative capacity counts as 0, which still keeps one frame.
  capacity_ = bytes < 0 ? 0 : bytes;
  DropToCapacity();
}

std::int64_t FrameCache::Capacity() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return capacity_;
}

std::size_t FrameCache::FrameCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return recent_.size();
}

std::int64_t FrameCache::Bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

void FrameCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  while (!recent_.empty()) Drop(recent_.begin());
}

FrameCache::Statistics FrameCache::GetStatistics() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return statistics_;
}

}  // namespace reelwick::refhost
