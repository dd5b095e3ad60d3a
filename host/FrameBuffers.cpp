#include "host/FrameBuffers.h"

#include "host/GuardBytes.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace reelwick::refhost {

namespace {

bool IsKnownAccess(std::int32_t access) {
  return access == host::kVPixAccessStored || access == host::kVPixAccessWrite;
}

// Handles are spaced like aligned addresses, so a handle never looks like a
// small number or a result code, and counted up from there so a released one
// never names a newer buffer.
constexpr std::uintptr_t kFirstHandle = 0x10000;
constexpr std::uintptr_t kHandleStep = 0x10;

std::uintptr_t Key(host::VPixHandle handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

FrameBuffer::~FrameBuffer() {
  if (data_ == nullptr) return;
  // The guard bytes after the pixels: a frame written past its size (a row
  // too many, a stored sample larger than the buffer) is caught here, when
  // its last holder lets it go.
  const long broken = BrokenGuard(data_ + layout_.size);
  if (broken >= 0) {
    ReportOverrun(IsRaw() ? "a raw frame buffer" : "a frame buffer", static_cast<std::size_t>(layout_.size), broken,
                  "releasing the buffer");
  }
  ::operator delete (data_, std::align_val_t{alignment_});
}

bool FrameBuffer::Allocate(std::size_t alignment) {
  alignment_ = alignment;
  data_ = static_cast<std::uint8_t*>(::operator new (static_cast<std::size_t>(layout_.size) + kGuardBytes,
                                                     std::align_val_t{alignment}, std::nothrow));
  if (data_ == nullptr) return false;
  std::memset(data_, 0, static_cast<std::size_t>(layout_.size));
  FillGuard(data_ + layout_.size);
  return true;
}

std::unique_ptr<FrameBuffer> FrameBuffer::MakePicture(std::uint32_t pixelFormat, std::int32_t width,
                                                      std::int32_t height, const FrameLayout& layout,
                                                      std::uint32_t aspectNum, std::uint32_t aspectDen,
                                                      std::int32_t access) {
  std::unique_ptr<FrameBuffer> buffer(new (std::nothrow) FrameBuffer());
  if (buffer == nullptr) return nullptr;
  buffer->pixelFormat_ = pixelFormat;
  buffer->width_ = width;
  buffer->height_ = height;
  buffer->layout_ = layout;
  buffer->aspectNum_ = aspectNum;
  buffer->aspectDen_ = aspectDen;
  buffer->access_ = access;
  if (!buffer->Allocate(kPictureAlignment)) return nullptr;
  return buffer;
}

std::unique_ptr<FrameBuffer> FrameBuffer::MakeRaw(std::int32_t size, std::size_t alignment, std::int32_t access) {
  std::unique_ptr<FrameBuffer> buffer(new (std::nothrow) FrameBuffer());
  if (buffer == nullptr) return nullptr;
  buffer->layout_.size = size;
  buffer->access_ = access;
  if (!buffer->Allocate(alignment < kMinimumAlignment ? kMinimumAlignment : alignment)) return nullptr;
  return buffer;
}

FrameBuffers& FrameBuffers::Instance() {
  // Never destroyed: a plug-in may release its last buffers from static
  // destructors while the process tears down.
  static auto* buffers = new FrameBuffers();
  return *buffers;
}

FrameBuffers::PendingFault FrameBuffers::TakeFault(PendingFault& pending) {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(pending, PendingFault{});
}

std::int32_t FrameBuffers::Register(std::unique_ptr<FrameBuffer> buffer, host::VPixHandle* out) {
  if (buffer == nullptr) return kVPixOutOfMemory;
  try {
    std::shared_ptr<FrameBuffer> shared(std::move(buffer));
    std::lock_guard<std::mutex> lock(mutex_);
    std::uintptr_t handle = lastHandle_;
    do {
      handle = handle < kFirstHandle ? kFirstHandle : handle + kHandleStep;
    } while (handle == 0 || live_.count(handle) != 0);  // only after the count wraps
    live_.emplace(handle, Entry{std::move(shared), 1});
    lastHandle_ = handle;
    *out = reinterpret_cast<host::VPixHandle>(handle);
    return kVPixSuccess;
  } catch (const std::bad_alloc&) {
    return kVPixOutOfMemory;
  }
}

std::int32_t FrameBuffers::CreateFrame(host::VPixHandle* frame, std::int32_t access, std::uint32_t pixelFormat,
                                       std::int32_t width, std::int32_t height, std::uint32_t aspectNum,
                                       std::uint32_t aspectDen) {
  if (frame == nullptr || !IsKnownAccess(access)) return kVPixBadParameter;
  FrameLayout layout;
  if (const std::int32_t result = LayoutOfFormat(pixelFormat, width, height, layout); result != kVPixSuccess) {
    return result;
  }
  // A fault stands for a host failing a request it would otherwise grant,
  // so it is taken only by a request that passed the checks.
  const PendingFault fault = TakeFault(frameFault_);
  if (fault.kind == Fault::Fail) return fault.code;
  if (fault.kind == Fault::Null) {
    *frame = nullptr;
    return kVPixSuccess;
  }
  return Register(FrameBuffer::MakePicture(pixelFormat, width, height, layout, aspectNum, aspectDen, access), frame);
}

std::int32_t FrameBuffers::CreateRawBuffer(host::VPixHandle* buffer, std::int32_t access, std::int32_t size,
                                           std::int32_t alignment) {
  if (buffer == nullptr || !IsKnownAccess(access)) return kVPixBadParameter;
  if (size <= 0 || size > kMaxFrameBytes) return kVPixBadParameter;
  if (alignment <= 0 || alignment > kMaxAlignment || (alignment & (alignment - 1)) != 0) {
    return kVPixBadParameter;
  }
  if (const PendingFault fault = TakeFault(rawFault_); fault.kind == Fault::Fail) return fault.code;
  return Register(FrameBuffer::MakeRaw(size, static_cast<std::size_t>(alignment), access), buffer);
}

std::int32_t FrameBuffers::Retain(host::VPixHandle frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = live_.find(Key(frame));
  if (found == live_.end()) return kVPixUnknownHandle;
  // A holder that retains without end is a leak; refuse it before the count
  // wraps and frees a buffer still in use.
  if (found->second.references == std::numeric_limits<std::int32_t>::max()) return kVPixOutOfMemory;
  ++found->second.references;
  return kVPixSuccess;
}

std::int32_t FrameBuffers::Release(host::VPixHandle frame) {
  std::shared_ptr<FrameBuffer> last;  // freed after the lock is given up
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = live_.find(Key(frame));
  if (found == live_.end()) return kVPixUnknownHandle;
  if (--found->second.references == 0) {
    last = std::move(found->second.buffer);
    live_.erase(found);
  }
  return kVPixSuccess;
}

std::shared_ptr<FrameBuffer> FrameBuffers::Find(host::VPixHandle frame) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = live_.find(Key(frame));
  return found == live_.end() ? nullptr : found->second.buffer;
}

std::int32_t FrameBuffers::References(host::VPixHandle frame) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = live_.find(Key(frame));
  return found == live_.end() ? 0 : found->second.references;
}

std::size_t FrameBuffers::LiveCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_.size();
}

namespace testing {

struct FrameBufferFaults {
  using Fault = FrameBuffers::Fault;
  static void Set(bool frame, Fault kind, std::int32_t code) {
    FrameBuffers& buffers = FrameBuffers::Instance();
    std::lock_guard<std::mutex> lock(buffers.mutex_);
    (frame ? buffers.frameFault_ : buffers.rawFault_) = {kind, code < 0 ? code : kVPixOutOfMemory};
  }
  static void FailFrame(std::int32_t code) { Set(true, Fault::Fail, code); }
  static void NullFrame() { Set(true, Fault::Null, 0); }
  static void FailRaw(std::int32_t code) { Set(false, Fault::Fail, code); }
  static void Clear() {
    Set(true, Fault::None, 0);
    Set(false, Fault::None, 0);
  }
};

void FailNextFrameCreation(std::int32_t code) { FrameBufferFaults::FailFrame(code); }
void NullNextFrameCreation() { FrameBufferFaults::NullFrame(); }
void FailNextRawBufferCreation(std::int32_t code) { FrameBufferFaults::FailRaw(code); }
void ClearCreationFaults() { FrameBufferFaults::Clear(); }

}  // namespace testing

}  // namespace reelwick::refhost
