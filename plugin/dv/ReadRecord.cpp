/*
 * Makes, copies and releases counted references, keeping record and counter either both set or
 * both null, so copying, destruction and counting test only the counter.
 */
#include "plugin/dv/ReadRecord.h"

#include <new>

#include "platform/tessel/Allocator.h"
#include "platform/tessel/Interlocked.h"

namespace reelwick {

SharedReadRecord SharedReadRecord::Make() {
  SharedReadRecord made;
  auto* count = static_cast<volatile std::int32_t*>(Tessel::Allocator::Allocate(sizeof(std::int32_t)));
  if (count == nullptr) return made;
  auto* record = new (std::nothrow) ReadRecord();
  if (record == nullptr) {
    // The counter is not yet in made, whose destructor would therefore not free it.
    Tessel::Allocator::Dispose(const_cast<std::int32_t*>(count));
    return made;
  }
  *count = 1;
  made.record_ = record;
  made.count_ = count;
  return made;
}

SharedReadRecord::SharedReadRecord(const SharedReadRecord& other) : record_(other.record_), count_(other.count_) {
  if (count_ != nullptr) Tessel::InterlockedIncrement(count_);
}

SharedReadRecord::~SharedReadRecord() {
  // With two references the decrements yield 1, then 0, so only the last holder deletes.
  if (count_ != nullptr && Tessel::InterlockedDecrement(count_) == 0) {
    delete record_;
    Tessel::Allocator::Dispose(const_cast<std::int32_t*>(count_));
  }
}

std::int32_t SharedReadRecord::References() const {
  // The count may be outdated on return if other threads hold references.
  return count_ == nullptr ? 0 : __atomic_load_n(count_, __ATOMIC_SEQ_CST);
}

}  // namespace reelwick
