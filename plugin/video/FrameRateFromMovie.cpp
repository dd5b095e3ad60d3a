/*
 * Estimates a movie's frame rate by rewinding it and stepping from one visual sample to the next,
 * each search starting at the time the previous one returned.
 */
#include "plugin/video/FrameRateFromMovie.h"

#include "plugin/quicktime/Movies.h"

namespace reelwick {

void FrameRateFromMovie(qt::Movie movie, std::int32_t* rateScale, std::int32_t* frameDuration) {
  *rateScale = 0;
  *frameDuration = 0;
  const qt::TimeScale scale = qt::GetMovieTimeScale(movie);
  qt::GoToBeginningOfMovie(movie);
  const qt::OSType visual = qt::VisualMediaCharacteristic;

  qt::TimeValue time = -1, duration = 0;
  // nextTimeEdgeOK lets a sample that starts exactly at time 0 count; the later searches omit it
  // so that they move past the sample they start from.
  qt::GetMovieNextInterestingTime(movie, qt::nextTimeMediaSample | qt::nextTimeEdgeOK, 1, &visual, 0, qt::fixed1,
                                  &time, &duration);
  if (qt::GetMoviesError() != qt::noErr || time == -1) return;

  qt::TimeValue next = -1, nextDuration = 0;
  qt::GetMovieNextInterestingTime(movie, qt::nextTimeMediaSample, 1, &visual, time, qt::fixed1, &next,
                                  &nextDuration);
  if (qt::GetMoviesError() != qt::noErr) return;
  if (next == -1) {
    *rateScale = scale;
    *frameDuration = nextDuration;
    return;
  }
  *rateScale = scale;
  *frameDuration = nextDuration;
  if (nextDuration <= 0) return;
  double best = static_cast<double>(scale) / nextDuration;
  double previous = best;
  qt::TimeValue latest = next;
  for (int i = 0; i < 10; ++i) {
    qt::TimeValue t = -1, d = 0;
    qt::GetMovieNextInterestingTime(movie, qt::nextTimeMediaSample, 1, &visual, latest, qt::fixed1, &t, &d);
    if (qt::GetMoviesError() != qt::noErr) {
      *rateScale = 0;
      *frameDuration = 0;
      return;
    }
    if (t == -1 || t == latest) break;
    latest = t;
    if (d <= 0) continue;
    const double rate = static_cast<double>(scale) / d;
    // With scale 30000, durations 1001 then 1000 give 29.97 then 30, so 1000 is taken. A lone 500
    // gives 60, too big a jump, and is refused, but a second 500 right after it passes.
    if (rate > best && (rate - previous) / rate < 0.1) {
      best = rate;
      *rateScale = scale;
      *frameDuration = d;
    }
    previous = rate;
  }
}

}  // namespace reelwick
