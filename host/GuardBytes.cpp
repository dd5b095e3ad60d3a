/*
 * Tracks live guarded blocks and ends the process with a message once the bytes after one of them
 * have changed. A block joins the list when constructed and leaves it when destroyed, and
 * CheckGuards walks that list before turning to the host's memory-service blocks. One mutex covers
 * the list, so blocks can come and go on one thread while another checks.
 */
#include "host/GuardBytes.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "host/ReferenceHost.h"

namespace reelwick::refhost {

namespace {

std::mutex& LiveLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

std::set<const GuardedBlock*>& Live() {
  static auto* live = new std::set<const GuardedBlock*>();
  return *live;
}

}  // namespace

void ReportOverrun(const std::string& what, std::size_t size, long lastBroken, const std::string& when) {
  std::fprintf(stderr,
               "reference host: %s: the plug-in wrote %ld byte(s) past the end of %s (%zu bytes); "
               "a host's heap would now be damaged\n",
               when.c_str(), lastBroken + 1, what.c_str(), size);
  std::fflush(stderr);
  std::abort();
}

GuardedBlock::GuardedBlock(std::string what, std::size_t size)
    : what_(std::move(what)), size_(size), bytes_(size + kGuardBytes) {
  // The guard is filled before the block is listed; otherwise a check on another thread could meet
  // the vector's zeros and abort over a write nobody made.
  FillGuard(bytes_.data() + size_);
  std::lock_guard<std::mutex> lock(LiveLock());
  Live().insert(this);
}

GuardedBlock::~GuardedBlock() {
  {
    // Unlisted before the final check, so a CheckGuards on another thread cannot reach a block
    // that is being destroyed.
    std::lock_guard<std::mutex> lock(LiveLock());
    Live().erase(this);
  }
  Check("when the host let it go");
}

void GuardedBlock::Check(const std::string& when) const {
  const long broken = BrokenGuard(bytes_.data() + size_);
  if (broken >= 0) ReportOverrun(what_, size_, broken, when);
}

void CheckGuards(const std::string& when) {
  {
    std::lock_guard<std::mutex> lock(LiveLock());
    for (const GuardedBlock* block : Live()) block->Check(when);
  }
  ReferenceHost::Instance().CheckBlocks(when);
}

void CheckTextField(const char* field, std::size_t size, const std::string& what, const std::string& when) {
  if (std::memchr(field, '\0', size) != nullptr) return;
  std::fprintf(stderr,
               "reference host: %s: the plug-in left the %zu-byte text field %s without a terminator, "
               "so it wrote up to or past its end\n",
               when.c_str(), size, what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace reelwick::refhost
