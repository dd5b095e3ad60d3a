#include "media/movie/MovieErrors.h"

namespace media {

namespace {
// Per thread, as each caller asks about the operation it made itself.
thread_local Result latestResult = err::kNone;
}  // namespace

Result MoviesError() { return latestResult; }
void SetMoviesError(Result result) { latestResult = result; }

}  // namespace media
