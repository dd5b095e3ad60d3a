/*
 * Finds the size at which frames are stored and decides whether it replaces the size reported for
 * the movie. ReadCodedSize has to run before AdjustFrameSize, which also needs the movie, the
 * video track index and the pixel aspect in the object. The outcome is either a new width and
 * height together with a new movie box, or forceBGRA, which rules out nativeRequest in
 * SelGetFrame.
 */
#include "plugin/video/CodedSize.h"

#include <cmath>

#include "plugin/entry/Reelwick.h"
#include "plugin/quicktime/Descriptions.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"

namespace reelwick {

void ReadCodedSize(Reelwick& object, qt::Handle description) {
  const auto* image = qt::DescriptionAs<qt::ImageDescription>(description);
  if (image == nullptr) return;
  object.codedWidth = image->width;
  object.codedHeight = image->height;
  std::int32_t encodedWidth = 0, encodedHeight = 0;
  qt::ByteCount used = 0;
  const bool haveWidth =
      qt::ICMImageDescriptionGetProperty(description, qt::kQTPropertyClass_ImageDescription,
                                         qt::kICMImageDescriptionPropertyID_EncodedWidth, sizeof encodedWidth,
                                         &encodedWidth, &used) == qt::noErr;
  const bool haveHeight =
      qt::ICMImageDescriptionGetProperty(description, qt::kQTPropertyClass_ImageDescription,
                                         qt::kICMImageDescriptionPropertyID_EncodedHeight, sizeof encodedHeight,
                                         &encodedHeight, &used) == qt::noErr;
  // Both are required, so that width and height come from the same source.
  if (haveWidth && haveHeight) {
    object.codedWidth = encodedWidth;
    object.codedHeight = encodedHeight;
  }
}

bool MatchesStretchedSize(const Reelwick& object, qt::Track track) {
  if (object.pixelAspectNum == object.pixelAspectDen || object.pixelAspectDen == 0 || track == nullptr) return false;
  // A 720 by 480 frame with an aspect of 8:9 gives 720 * 8 / 9 = 640, which under an identity
  // matrix matches a 640 by 480 track.
  const float stretched = static_cast<float>(object.codedWidth) * static_cast<float>(object.pixelAspectNum) /
                          static_cast<float>(object.pixelAspectDen);
  // Out of the 16.16 range the point cannot equal any track size.
  const float fixedX = stretched * 65536.0f;
  const float fixedY = static_cast<float>(object.codedHeight) * 65536.0f;
  // The negated comparisons also catch NaN; converting a value outside the 32-bit range to an
  // integer would be undefined.
  if (!(std::fabs(fixedX) < 2147483648.0f) || !(std::fabs(fixedY) < 2147483648.0f)) return false;
  qt::FixedPoint point{static_cast<qt::Fixed>(fixedX), static_cast<qt::Fixed>(fixedY)};
  qt::MatrixRecord matrix;
  qt::GetTrackMatrix(track, &matrix);
  if (qt::TransformFixedPoints(&matrix, &point, 1) != qt::noErr) return false;
  qt::Fixed width = 0, height = 0;
  qt::GetTrackDimensions(track, &width, &height);
  // There is no tolerance: at 10:11 a width of 720 becomes about 654.5, and a track 654 wide does
  // not match.
  return point.x == width && point.y == height;
}

void AdjustFrameSize(Reelwick& object) {
  if (object.codedWidth == 0 || object.codedHeight == 0) return;
  if (object.codedWidth == object.width && object.codedHeight == object.height) return;
  qt::Track track = qt::GetMovieIndTrack(object.movie, object.videoTrackIndex);
  if (track == nullptr) return;
  qt::MatrixRecord display;
  qt::GetTrackDisplayMatrix(track, &display);
  const std::int16_t type = qt::GetMatrixType(&display);
  if (!MatchesStretchedSize(object, track)) return;
  switch (type) {
    case qt::identityMatrixType:
    case qt::scaleMatrixType: {
      qt::Rect box;
      box.top = 0;
      box.left = 0;
      box.bottom = static_cast<std::int16_t>(object.codedHeight);
      box.right = static_cast<std::int16_t>(object.codedWidth);
      qt::SetMovieBox(object.movie, &box);
      // The object's size changes only once the box is accepted, so the two stay in step.
      if (qt::GetMoviesError() == qt::noErr) {
        object.width = object.codedWidth;
        object.height = object.codedHeight;
      }
      break;
    }
    default:
      object.forceBGRA = true;
      break;
  }
}

}  // namespace reelwick
