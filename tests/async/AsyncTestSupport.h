#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/FrameBuffers.h"
#include "host/FrameCache.h"
#include "host/ReferenceHost.h"
#include "media/movie/MovieSource.h"
#include "platform/quillon/Utf.h"
#include "platform/tessel/AsyncFileReader.h"
#include "platform/tessel/DiskUtils.h"
#include "plugin/dv/AsyncImport.h"
#include "plugin/dv/AsyncReelwick.h"
#include "plugin/hostsdk/AsyncRecords.h"
#include "plugin/hostsdk/FourCC.h"

// What the asynchronous tests share: scratch files with known bytes, a log
// of the reads an importer queues, movies made by hand over such files, and
// the host's side of an asynchronous importer.
namespace reelwick::asynctest {

using Bytes = std::vector<std::uint8_t>;

inline std::u16string U16(const std::string& text) { return quillon::utility::UTF8to16(text); }

// What a shell command printed.
inline std::string Run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

// A folder of this test's own, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    static int made = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("async-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    std::filesystem::create_directories(folder_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // The folder itself (with a trailing separator) for an empty name.
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

 private:
  std::filesystem::path folder_;
};

// A file whose every byte is known: a function of its position and a seed.
struct PatternFile {
  std::string path;
  std::uint64_t size;
  std::uint32_t seed;
  asynctest::Bytes content;

  PatternFile(std::string where, std::uint64_t bytes, std::uint32_t pattern = 0)
      : path(std::move(where)), size(bytes), seed(pattern), content(bytes) {
    for (std::uint64_t i = 0; i < size; ++i) {
      const std::uint64_t x = (i + 1) * 0x9E3779B97F4A7C15ull + (seed + 1) * 0xBF58476D1CE4E5B9ull;
      content[i] = static_cast<std::uint8_t>((x >> 29) ^ (x >> 47));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  }
  std::uint8_t At(std::uint64_t i) const { return content[i]; }
  // The bytes from `from` on, as many as the file has up to `count`.
  asynctest::Bytes Range(std::uint64_t from, std::uint64_t count) const {
    if (from >= size) return {};
    const std::uint64_t end = count > size - from ? size : from + count;
    return asynctest::Bytes(content.begin() + static_cast<std::ptrdiff_t>(from),
                            content.begin() + static_cast<std::ptrdiff_t>(end));
  }
};

// Every read queued on any reader while the log lives.
class ReadLog {
 public:
  ReadLog() { Tessel::testing::ObserveQueuedReads(&ReadLog::Record, this); }
  ~ReadLog() { Tessel::testing::ObserveQueuedReads(nullptr, nullptr); }
  ReadLog(const ReadLog&) = delete;
  ReadLog& operator=(const ReadLog&) = delete;

  std::vector<Tessel::testing::QueuedRead> Reads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
  }
  void Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    reads_.clear();
  }

 private:
  static void Record(const Tessel::testing::QueuedRead& read, void* context) {
    auto* log = static_cast<ReadLog*>(context);
    std::lock_guard<std::mutex> lock(log->mutex_);
    log->reads_.push_back(read);
  }
  std::mutex mutex_;
  std::vector<Tessel::testing::QueuedRead> reads_;
};

// A stored video description of `codec` (first character most significant)
// at width x height, as a movie file keeps it.
inline Bytes VideoDescription(std::uint32_t codec, std::uint16_t width, std::uint16_t height) {
  Bytes d(86, 0);
  d[3] = 86;
  for (int i = 0; i < 4; ++i) d[4 + i] = static_cast<std::uint8_t>(codec >> (24 - 8 * i));
  d[15] = 1;  // the file itself
  d[32] = static_cast<std::uint8_t>(width >> 8);
  d[33] = static_cast<std::uint8_t>(width);
  d[34] = static_cast<std::uint8_t>(height >> 8);
  d[35] = static_cast<std::uint8_t>(height);
  d[83] = 24;
  d[84] = 0xFF;
  d[85] = 0xFF;
  return d;
}

// A movie of one video track whose frames are the given (offset, size)
// ranges of a pattern file, 20 units apart at 600 a second; and what the
// importer object would hand to an asynchronous importer for it. Each movie
// has a file reference of its own unless told one, so frames of another
// movie cached under the same numbers are never taken for its own.
struct HandMovie {
  static constexpr std::int32_t kFrameDuration = 20;
  static constexpr std::int64_t kTicksPerFrame = 1000;

  std::unique_ptr<media::Movie> movie;
  AsyncConstruction construction;

  HandMovie(const PatternFile& file, std::uint32_t codec, std::uint32_t hostFormat, std::uint16_t width,
            std::uint16_t height, const std::vector<std::pair<std::uint64_t, std::uint32_t>>& frames,
            std::int32_t fileRef = 0) {
    static std::atomic<std::int32_t> lastFileRef{1000};
    if (fileRef == 0) fileRef = ++lastFileRef;
    media::TrackSource video;
    video.mediaType = QTFourCC("vide");
    video.timeScale = 600;
    video.description = VideoDescription(codec, width, height);
    for (const auto& [offset, size] : frames) {
      video.samples.push_back(media::TrackSource::Sample{offset, size, static_cast<std::uint32_t>(kFrameDuration)});
    }
    video.width = width;
    video.height = height;
    std::vector<media::TrackSource> tracks;
    tracks.push_back(std::move(video));
    EXPECT_EQ(media::BuildMovie(file.path, 600, std::move(tracks), movie), 0);
    construction.path = U16(file.path);
    construction.movie = movie.get();
    construction.videoTrackIndex = 1;
    construction.frameDuration = kFrameDuration;
    construction.frameCount = static_cast<std::int32_t>(frames.size());
    construction.suiteBroker = host::Broker(refhost::ReferenceHost::Instance().Context());
    construction.fileRef = fileRef;
    construction.width = width;
    construction.height = height;
    construction.ticksPerFrame = kTicksPerFrame;
    construction.pixelFormat = hostFormat;
    construction.codecType = codec;
  }
};

// The bytes of a host frame, or empty for a handle that names none.
inline Bytes FrameBytes(host::VPixHandle frame) {
  const auto buffer = refhost::FrameBuffers::Instance().Find(frame);
  return buffer ? Bytes(buffer->Data(), buffer->Data() + buffer->Size()) : Bytes();
}

inline std::int32_t QueueAt(Importer::AsyncImporter& importer, std::int64_t ticks) {
  host::AsyncReadRecord record{};
  record.asyncImporter = &importer;
  record.time = ticks;
  return importer.QueueFrameRead(&record);
}

inline std::int32_t TakeAt(Importer::AsyncImporter& importer, std::int64_t ticks,
                           const std::vector<host::VPixFormat>& formats, host::VPixHandle& frame) {
  host::AsyncTakeRecord record{};
  record.asyncImporter = &importer;
  record.time = ticks;
  record.formats = formats.empty() ? nullptr : formats.data();
  record.formatCount = static_cast<std::int32_t>(formats.size());
  frame = nullptr;
  record.frame = &frame;
  return importer.TakeCachedFrame(&record);
}

// The frame at `ticks` once the importer's read has filed it in the cache
// (the caller's reference released), or empty when it does not arrive
// within a generous limit. Asks for the frame again while it waits, as a
// host does: a frame the cache dropped is read again.
inline Bytes AwaitFrame(Importer::AsyncImporter& importer, std::int64_t ticks, std::uint32_t* format = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    host::VPixHandle frame = nullptr;
    if (TakeAt(importer, ticks, {}, frame) == 0) {
      if (format != nullptr) *format = refhost::FrameBuffers::Instance().Find(frame)->PixelFormat();
      Bytes bytes = FrameBytes(frame);
      refhost::FrameBuffers::Instance().Release(frame);
      return bytes;
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) return {};
    if (QueueAt(importer, ticks) != 0) return {};
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// A disk transfer size for the test's duration.
class BlockSizeScope {
 public:
  explicit BlockSizeScope(std::int32_t size) { Tessel::testing::OverrideEfficientDiskBufferSize(size); }
  ~BlockSizeScope() { Tessel::testing::OverrideEfficientDiskBufferSize(0); }
  BlockSizeScope(const BlockSizeScope&) = delete;
  BlockSizeScope& operator=(const BlockSizeScope&) = delete;
};

// The host's cache emptied and its capacity put back when a test ends, so
// that no test sees another's frames or counts them as leaked.
class CacheScope {
 public:
  CacheScope() { refhost::FrameCache::Instance().Clear(); }
  ~CacheScope() {
    refhost::FrameCache::Instance().Clear();
    refhost::FrameCache::Instance().SetCapacity(refhost::FrameCache::kDefaultCapacity);
  }
  CacheScope(const CacheScope&) = delete;
  CacheScope& operator=(const CacheScope&) = delete;
};

}  // namespace reelwick::asynctest
