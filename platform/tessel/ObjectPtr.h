#pragma once
#include <atomic>
#include <cstdint>
#include <utility>

namespace Tessel {

// Reference-counting policies for ObjectPtr. AtomicValue is safe when
// references are taken and dropped on several threads.
struct AtomicValue {
  using Counter = std::atomic<std::int32_t>;
};
struct PlainValue {
  using Counter = std::int32_t;
};

// Base for objects shared through ObjectPtr; the count starts at zero and the
// object deletes itself when the last reference goes.
template <typename Policy = AtomicValue>
class RefCounted {
 public:
  void AddRef() const { ++count_; }
  void Release() const {
    if (--count_ == 0) delete this;
  }
  std::int32_t RefCount() const { return count_; }

 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;

 private:
  mutable typename Policy::Counter count_{0};
};

template <typename T, typename Policy = AtomicValue>
class ObjectPtr {
 public:
  ObjectPtr() = default;
  explicit ObjectPtr(T* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  ObjectPtr(const ObjectPtr& other) : ObjectPtr(other.object_) {}
  ObjectPtr(ObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ObjectPtr& operator=(ObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ObjectPtr() { Reset(); }

  void Reset() {
    if (object_) std::exchange(object_, nullptr)->Release();
  }
  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace Tessel
