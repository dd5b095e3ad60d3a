#pragma once
#include <cstdint>

#include "media/engine/Result.h"

namespace media {

// Life of the engine in a process: Initialize, then EnterMovies before any
// movie work, ExitMovies and Terminate at the end. Both pairs count, so two
// clients in one process may each start and stop it.
class Engine {
 public:
  static Result Initialize(std::int32_t flags);
  static void Terminate();
  static Result EnterMovies();
  static void ExitMovies();

  static bool Initialized();
  static bool MoviesEntered();

  // System queries by selector; 'qtim' answers the engine's version in the
  // upper 16 bits (0x0760 for 7.6).
  static Result Gestalt(std::uint32_t selector, std::int32_t* response);

  static constexpr std::uint16_t kDefaultVersion = 0x0760;
};

namespace testing {
// Makes the engine report another version, to exercise old-engine paths.
void SetReportedVersion(std::uint16_t version);
// Makes Initialize fail with the given code (0 restores success).
void SetInitializeResult(Result result);
// Makes EnterMovies fail with the given code (0 restores success).
void SetEnterMoviesResult(Result result);
// Restores the defaults and drops every start-up count.
void ResetEngine();
}  // namespace testing

}  // namespace media
