/*
 * Counts write steps across all threads in one mutex-guarded state and answers err::kIO for the
 * single step a test has picked, err::kNone for the others.
 */
#include "media/write/WriteSteps.h"

#include <mutex>
#include <utility>

namespace media {

namespace {

struct StepState {
  std::mutex lock;
  std::int32_t count = 0;
  std::int32_t failAt = 0;
  std::function<void(std::int32_t)> hook;
};

StepState& State() {
  static StepState state;
  return state;
}

}  // namespace

Result BeginWriteStep() {
  StepState& state = State();
  std::function<void(std::int32_t)> hook;
  std::int32_t step = 0;
  bool fail = false;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    step = ++state.count;
    // Equality fails one step only: after FailWriteStep(3), steps 1 and 2 pass, 3 fails and 4
    // passes again.
    fail = state.failAt != 0 && step == state.failAt;
    // Copied so the hook runs with the lock released; calling WriteStepCount from inside it would
    // otherwise deadlock.
    hook = state.hook;
  }
  if (hook) hook(step);
  return fail ? err::kIO : err::kNone;
}

namespace testing {

void FailWriteStep(std::int32_t step) {
  StepState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.count = 0;
  state.failAt = step;
}

void SetWriteStepHook(std::function<void(std::int32_t)> hook) {
  StepState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.hook = std::move(hook);
}

std::int32_t WriteStepCount() {
  StepState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.count;
}

// Leaves the hook installed; only SetWriteStepHook changes it.
void ResetWriteSteps() {
  StepState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.count = 0;
  state.failAt = 0;
}

}  // namespace testing

}  // namespace media
