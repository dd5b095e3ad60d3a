/*
 * Keeps one function-local recursive mutex and a per-thread count of held locks, which answers
 * ownership without touching the mutex.
 */
#include "platform/turnstile/Lock.h"

#include <mutex>

namespace turnstile {
namespace {
std::recursive_mutex& ProcessMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}
thread_local int tDepth = 0;
}  // namespace

Lock::Lock() {
  ProcessMutex().lock();
  ++tDepth;
}

Lock::~Lock() {
  --tDepth;
  ProcessMutex().unlock();
}

bool Lock::HeldByCurrentThread() { return tDepth > 0; }

}  // namespace turnstile
