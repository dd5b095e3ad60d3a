#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "host/FrameLayout.h"
#include "host/VPixResults.h"
#include "plugin/hostsdk/Suites.h"

namespace reelwick::refhost {

// One host frame buffer: a picture of a host pixel format, or a raw block
// of bytes. Its memory is zero-filled when it is made and stays where it is
// for the buffer's whole life.
class FrameBuffer {
 public:
  // Pixel memory starts on a page boundary: the asynchronous importer reads
  // frames straight from disk into a buffer only when its address is a
  // multiple of the disk's transfer size, and a page covers the usual ones.
  static constexpr std::size_t kPictureAlignment = 4096;
  // No buffer, raw ones included, starts on less than this.
  static constexpr std::size_t kMinimumAlignment = 32;

  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;
  ~FrameBuffer();

  // Null when the memory cannot be had.
  static std::unique_ptr<FrameBuffer> MakePicture(std::uint32_t pixelFormat, std::int32_t width, std::int32_t height,
                                                  const FrameLayout& layout, std::uint32_t aspectNum,
                                                  std::uint32_t aspectDen, std::int32_t access);
  static std::unique_ptr<FrameBuffer> MakeRaw(std::int32_t size, std::size_t alignment, std::int32_t access);

  // 0 for a raw buffer.
  std::uint32_t PixelFormat() const { return pixelFormat_; }
  bool IsRaw() const { return pixelFormat_ == 0; }
  // 0 x 0 for a raw buffer.
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // 0 for a buffer that is one block (a stored DV frame, a raw buffer).
  std::int32_t RowBytes() const { return layout_.rowBytes; }
  std::int32_t Size() const { return layout_.size; }
  bool BottomUp() const { return layout_.bottomUp; }
  // As the creator gave it; 0:0 for a raw buffer.
  std::uint32_t AspectNum() const { return aspectNum_; }
  std::uint32_t AspectDen() const { return aspectDen_; }
  // The access mode the buffer was created with.
  std::int32_t Access() const { return access_; }
  std::size_t Alignment() const { return alignment_; }
  // The first byte of the buffer (for a bottom-up picture, of its bottom row).
  std::uint8_t* Data() const { return data_; }

 private:
  FrameBuffer() = default;
  bool Allocate(std::size_t alignment);

  std::uint32_t pixelFormat_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  FrameLayout layout_{};
  std::uint32_t aspectNum_ = 0;
  std::uint32_t aspectDen_ = 0;
  std::int32_t access_ = 0;
  std::size_t alignment_ = 0;
  std::uint8_t* data_ = nullptr;
};

namespace testing {
struct FrameBufferFaults;
}

// The host's live frame buffers. A handle names a buffer only while somebody
// holds a reference to it; calls on any other handle answer
// kVPixUnknownHandle and touch nothing. Handles are never reused, so a call
// on a released handle is refused even after newer buffers were made.
// Safe to use from any thread: the plug-in is called from several host
// threads, and asynchronous reads release buffers on completion threads.
class FrameBuffers {
 public:
  // One registry per process, as the suites are plain function tables.
  static FrameBuffers& Instance();

  // A new picture; the caller holds one reference. Arguments as the
  // creator suite takes them.
  std::int32_t CreateFrame(host::VPixHandle* frame, std::int32_t access, std::uint32_t pixelFormat, std::int32_t width,
                           std::int32_t height, std::uint32_t aspectNum, std::uint32_t aspectDen);
  // A new raw buffer of `size` bytes whose first byte is a multiple of
  // `alignment` (a power of two, at most kMaxAlignment).
  std::int32_t CreateRawBuffer(host::VPixHandle* buffer, std::int32_t access, std::int32_t size,
                               std::int32_t alignment);
  static constexpr std::int32_t kMaxAlignment = 1 << 24;

  // An extra reference, for whoever keeps the buffer beyond the call that
  // made it (a frame cache).
  std::int32_t Retain(host::VPixHandle frame);
  // Drops one reference; the buffer is freed when none is left.
  std::int32_t Release(host::VPixHandle frame);

  // The live buffer behind `frame`, or null. The pointer keeps the memory
  // valid while it is held, even if the last reference is released
  // meanwhile; the handle is refused from then on.
  std::shared_ptr<FrameBuffer> Find(host::VPixHandle frame) const;
  // References held on a live buffer; 0 for any other handle.
  std::int32_t References(host::VPixHandle frame) const;
  // Buffers made and not yet released; a plug-in that forgets one shows here.
  std::size_t LiveCount() const;

 private:
  friend struct testing::FrameBufferFaults;

  enum class Fault { None, Fail, Null };
  struct PendingFault {
    Fault kind = Fault::None;
    std::int32_t code = 0;
  };
  struct Entry {
    std::shared_ptr<FrameBuffer> buffer;
    std::int32_t references = 1;
  };

  FrameBuffers() = default;
  // Takes the pending fault of one kind of creation, leaving none.
  PendingFault TakeFault(PendingFault& pending);
  std::int32_t Register(std::unique_ptr<FrameBuffer> buffer, host::VPixHandle* out);

  mutable std::mutex mutex_;
  std::unordered_map<std::uintptr_t, Entry> live_;
  std::uintptr_t lastHandle_ = 0;
  PendingFault frameFault_;
  PendingFault rawFault_;
};

// For tests of the plug-in's failure paths: a host that cannot make a buffer,
// or one that answers success and hands back no buffer. Each fault applies
// to the next creation of its kind only.
namespace testing {
// The next createFrame answers `code` (made negative if it is not) and writes
// nothing.
void FailNextFrameCreation(std::int32_t code = kVPixOutOfMemory);
// The next createFrame answers 0 and writes a null handle.
void NullNextFrameCreation();
// The next createRawBuffer answers `code` and writes nothing.
void FailNextRawBufferCreation(std::int32_t code = kVPixOutOfMemory);
// Forgets faults not yet used.
void ClearCreationFaults();
}  // namespace testing

}  // namespace reelwick::refhost
