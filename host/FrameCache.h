#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "host/VPixResults.h"
#include "plugin/hostsdk/Suites.h"

namespace reelwick::refhost {

// The host's frame cache, behind the cache suite: frames that an importer
// read ahead wait here, filed by (file reference, stream, frame number),
// until the host's playback takes them. One number may hold the frame in
// several formats.
//
// The cache holds a reference to every frame it keeps, and hands out a new
// reference with each frame it finds, so a frame taken from it stays alive
// for its taker whatever the cache drops afterwards. It keeps at most
// Capacity() bytes of frames, dropping the least recently added or found
// first (but never the one frame just added). Safe to use from any thread:
// frames arrive on a reader's completion threads while host threads look
// them up.
class FrameCache {
 public:
  static FrameCache& Instance();

  static constexpr std::int64_t kDefaultCapacity = std::int64_t{512} << 20;

  // Arguments and codes as the suite's: kVPixUnknownHandle for a handle
  // that names no live buffer, kVPixBadParameter for a raw buffer (not a
  // frame), kVPixOutOfMemory. A frame of the same number, size and format
  // already kept is replaced.
  std::int32_t AddFrame(std::int32_t fileRef, std::int32_t streamIndex, host::VPixHandle frame,
                        std::int32_t frameNumber);
  // kVPixSuccess with the frame stored and referenced, kVPixNotCached, or
  // kVPixBadParameter for a null out pointer. No formats (a count of 0 or
  // less, or no list) take any frame of the number.
  std::int32_t FindFrame(std::int32_t fileRef, std::int32_t streamIndex, std::int32_t frameNumber,
                         std::int32_t formatCount, const host::VPixFormat* formats, host::VPixHandle* frame);

  // Drops frames at once when the new capacity is exceeded.
  void SetCapacity(std::int64_t bytes);
  std::int64_t Capacity() const;

  std::size_t FrameCount() const;
  std::int64_t Bytes() const;
  // Drops every frame (the references the cache holds).
  void Clear();

  struct Statistics {
    std::int64_t added = 0;
    std::int64_t found = 0;
    std::int64_t missed = 0;
    std::int64_t dropped = 0;  // to keep within the capacity, or replaced
  };
  Statistics GetStatistics() const;

 private:
  struct Key {
    std::int32_t fileRef;
    std::int32_t streamIndex;
    std::int32_t frameNumber;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  struct Entry {
    Key key;
    host::VPixHandle frame;
    std::uint32_t pixelFormat;
    std::int32_t width;
    std::int32_t height;
    std::int64_t bytes;
  };
  using Position = std::list<Entry>::iterator;

  FrameCache() = default;
  // Under mutex_: forgets the entry and releases the cache's reference.
  void Drop(Position position);
  void DropToCapacity();

  mutable std::mutex mutex_;
  std::list<Entry> recent_;  // most recently added or found first
  std::unordered_map<Key, std::vector<Position>, KeyHash> index_;
  std::int64_t bytes_ = 0;
  std::int64_t capacity_ = kDefaultCapacity;
  Statistics statistics_;
};

}  // namespace reelwick::refhost
