#pragma once
#include "media/engine/Result.h"

namespace media {

namespace err {
// Movie-toolbox codes the read side adds to the common ones.
constexpr Result kInvalidSampleTable = -2011;
constexpr Result kInvalidDataRef = -2012;
constexpr Result kInvalidDuration = -2014;
constexpr Result kInvalidTime = -2015;
constexpr Result kBadEditList = -2017;
// The movie in the file is no longer the one a save was made from: another
// writer saved in between, and saving now would throw its change away.
constexpr Result kStaleEditState = -2025;
constexpr Result kUserDataItemNotFound = -2026;
constexpr Result kBadTrackIndex = -2028;
constexpr Result kTrackIDNotFound = -2029;
constexpr Result kTimeNotInTrack = -2031;
constexpr Result kTimeNotInMedia = -2032;
constexpr Result kInvalidRect = -2036;
constexpr Result kInvalidSampleNum = -2037;
constexpr Result kInvalidSampleDescIndex = -2039;
constexpr Result kInvalidSampleDescription = -2041;
constexpr Result kBadDataRefIndex = -2050;
// Compressed movie boxes ('cmov') are not read.
constexpr Result kFeatureUnsupported = -2053;
// A description property the description does not have.
constexpr Result kPropertyNotSupported = -2195;
// A description property asked for with the wrong value size.
constexpr Result kPropertyBadValueSize = -2184;
}  // namespace err

// The latest result of a movie operation on this thread, as the toolbox's
// GetMoviesError reports it. Every operation of the model sets it.
Result MoviesError();
void SetMoviesError(Result result);

}  // namespace media
