#include "media/engine/Engine.h"

#include <atomic>

extern "C" {
#include <libavutil/log.h>
}

namespace media {
namespace {
std::atomic<std::int32_t> gInitializeCount{0};
std::atomic<std::int32_t> gEnterCount{0};
std::atomic<std::uint16_t> gVersion{Engine::kDefaultVersion};
std::atomic<Result> gInitializeResult{err::kNone};
std::atomic<Result> gEnterResult{err::kNone};
}  // namespace

Result Engine::Initialize(std::int32_t /*flags*/) {
  const Result result = gInitializeResult.load();
  if (result != err::kNone) return result;
  // libavcodec reports damaged packets on standard error, which would reach
  // the host's console from inside the plug-in; the engine answers codes
  // instead. The level is process-wide, so it is set here, once the engine
  // starts.
  av_log_set_level(AV_LOG_QUIET);
  ++gInitializeCount;
  return err::kNone;
}

void Engine::Terminate() {
  std::int32_t count = gInitializeCount.load();
  while (count > 0 && !gInitializeCount.compare_exchange_weak(count, count - 1)) {
  }
}

Result Engine::EnterMovies() {
  const Result result = gEnterResult.load();
  if (result != err::kNone) return result;
  ++gEnterCount;
  return err::kNone;
}

void Engine::ExitMovies() {
  std::int32_t count = gEnterCount.load();
  while (count > 0 && !gEnterCount.compare_exchange_weak(count, count - 1)) {
  }
}

bool Engine::Initialized() { return gInitializeCount.load() > 0; }
bool Engine::MoviesEntered() { return gEnterCount.load() > 0; }

Result Engine::Gestalt(std::uint32_t selector, std::int32_t* response) {
  if (response == nullptr) return err::kParam;
  if (selector == FourCC("qtim")) {
    // Upper half the version, lower half the release stage (final).
    *response = static_cast<std::int32_t>(static_cast<std::uint32_t>(gVersion.load()) << 16);
    return err::kNone;
  }
  return err::kGestaltUndefSelector;
}

namespace testing {
void SetReportedVersion(std::uint16_t version) { gVersion.store(version); }
void SetInitializeResult(Result result) { gInitializeResult.store(result); }
void SetEnterMoviesResult(Result result) { gEnterResult.store(result); }
void ResetEngine() {
  gInitializeCount.store(0);
  gEnterCount.store(0);
  gVersion.store(Engine::kDefaultVersion);
  gInitializeResult.store(err::kNone);
  gEnterResult.store(err::kNone);
}
}  // namespace testing

}  // namespace media
