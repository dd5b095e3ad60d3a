#pragma once

namespace turnstile {

// The process-wide lock that every component using the movie engine shares.
// Scoped: held from construction to destruction. Recursive on one thread, so
// a component that holds it may call another that takes it too.
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  // Whether the calling thread holds the lock now (for checks in tests).
  static bool HeldByCurrentThread();
};

}  // namespace turnstile
