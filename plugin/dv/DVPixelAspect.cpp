/*
 * Chooses a pixel aspect ratio for a DV track by polling the display format of its first frames.
 * DetectDVPixelAspectRatio finds the track's media and wraps a sample reader around it;
 * DecideDVPixelAspectRatio takes the codec's pair of ratios, reads frames through that reader and
 * picks one if the frames agree. Outputs are written only on a decision, so a caller can preset
 * its defaults.
 */
#include "plugin/dv/DVPixelAspect.h"

#include <cstdint>
#include <functional>

#include "platform/framewell/PixelAspectRatio.h"
#include "plugin/dv/CDVFrame.h"
#include "plugin/dv/DVMediaSampleReader.h"
#include "plugin/hostsdk/FourCC.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"

namespace reelwick {
namespace {

DVAspectRatio Copy(const FW::PixelAspectRatio& ratio) {
  return DVAspectRatio{ratio.GetNumerator(), ratio.GetDenominator()};
}

constexpr int kFramesToRead = 10;
// 2997 units per second at 100 units a frame is 29.97 frames per second.
constexpr std::int32_t kNtscDVTimeScale = 2997;
constexpr std::int32_t kNtscDVFrameDuration = 100;

}  // namespace

// The media foundation's values are constant-initialised in its library,
// which is loaded (and initialised) before this module.
const DVAspectRatio kDVAspectNTSC = Copy(FW::kPixelAspectRatio_DVNTSC);
const DVAspectRatio kDVAspectNTSCWide = Copy(FW::kPixelAspectRatio_DVNTSCWide);
const DVAspectRatio kDVAspectPAL = Copy(FW::kPixelAspectRatio_DVPAL);
const DVAspectRatio kDVAspectPALWide = Copy(FW::kPixelAspectRatio_DVPALWide);

bool DecideDVPixelAspectRatio(std::uint32_t codec, std::int32_t mediaTimeScale, const DVSampleReader& read,
                              std::uint32_t* denominator, std::uint32_t* numerator) {
  const DVAspectRatio* normalRatio = nullptr;
  const DVAspectRatio* wideRatio = nullptr;
  if (codec == QTFourCC("dvc ")) {
    normalRatio = &kDVAspectNTSC;
    wideRatio = &kDVAspectNTSCWide;
  } else if (codec == QTFourCC("dvcp") || codec == QTFourCC("dvpp")) {
    normalRatio = &kDVAspectPAL;
    wideRatio = &kDVAspectPALWide;
  } else {
    return false;
  }
  // Calling an empty std::function would throw.
  if (!read) return false;

  const std::int32_t step = mediaTimeScale == kNtscDVTimeScale ? kNtscDVFrameDuration : 1;
  int wide = 0, normal = 0, frames = 0;
  // Kept across frames on purpose: a frame that reads but does not parse
  // repeats the verdict of the frame before it.
  std::int32_t category = -1;
  std::int32_t time = 0;
  for (int pass = 0; pass < kFramesToRead; ++pass) {
    const std::uint8_t* bytes = nullptr;
    std::int32_t size = 0;
    bool ok = read(time, &bytes, &size);
    if (ok) {
      const CDVFrame frame(bytes, size);
      // GetDisplayFormat writes the category only on success, which is what lets the earlier
      // verdict survive a failed parse. Before any success it is -1 and counts for neither side.
      ok = (frame.GetDisplayFormat(&category) & 0xFFFF) != 0xFFFF;
      if (category == kDVDisplay16x9Wide) ++wide;
      if (category == kDVDisplay4x3) ++normal;
    }
    // A failed read is counted too and uses up the one exception allowed below: three wide frames
    // and then a failed read give wide = 3, frames = 4, which still passes.
    ++frames;
    time += step;
    if (!ok) break;
  }

  const DVAspectRatio* chosen = nullptr;
  // With ten frames, nine wide ones are enough and eight are not. Letterbox and 14:9 frames add to
  // neither count, so two of them rule out both ratios.
  if (wide >= 1 && wide >= frames - 1) {
    chosen = wideRatio;
  } else if (normal >= 1 && normal >= frames - 1) {
    chosen = normalRatio;
  } else {
    return false;
  }
  // The denominator comes before the numerator in the parameter list, and both are plain integers,
  // so the compiler will not catch swapped arguments.
  if (numerator != nullptr) *numerator = chosen->numerator;
  if (denominator != nullptr) *denominator = chosen->denominator;
  return true;
}

void DetectDVPixelAspectRatio(qt::Movie movie, qt::OSType codec, std::uint32_t* denominator,
                              std::uint32_t* numerator) {
  if (movie == nullptr) return;
  const qt::Track track = qt::GetMovieIndTrackType(movie, 1, qt::VideoMediaType, qt::movieTrackMediaType);
  if (track == nullptr) return;
  const qt::Media media = qt::GetTrackMedia(track);
  if (media == nullptr) return;
  DVMediaSampleReader reader(media);
  // std::function needs a copyable target, and the reader owns a unique_ptr, so it is passed by
  // reference. It must outlive the call, as this local does.
  const DVSampleReader read = std::ref(reader);
  DecideDVPixelAspectRatio(codec, qt::GetMediaTimeScale(media), read, denominator, numerator);
}

}  // namespace reelwick
