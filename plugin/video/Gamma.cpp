/*
 * Brings the pictures of a drawn movie to the movie's own gamma, and deep pictures to the host's
 * component range. PlanGamma reads the sample description and asks the rules before drawing, and
 * RequestWorldGamma passes the result to the engine. After drawing, CorrectWorldPixels compares
 * the level the world reports with the plan and changes the pixels in place. Both world functions
 * need the same plan, and the correction must run once per drawn picture.
 */
#include "plugin/video/Gamma.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "plugin/entry/Reelwick.h"
#include "plugin/quicktime/Descriptions.h"
#include "plugin/quicktime/Graphics.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"
#include "plugin/rules/QTGammaRules.h"

namespace reelwick {

namespace {

constexpr std::int32_t kNoVideoCodec = -1;

// The first extension of `type` of the video track's first description, as
// a handle the caller owns; null when any step fails.
qt::Handle FirstVideoExtension(const Reelwick& object, qt::OSType type) {
  // Track indexes are 1-based, so 0 or less means there is no track to ask.
  if (object.videoTrackIndex <= 0 || object.depthKey.codec == kNoVideoCodec || object.movie == nullptr) {
    return nullptr;
  }
  qt::HandleHolder description(qt::NewHandle(0));
  if (description.handle == nullptr) return nullptr;
  qt::Track track = qt::GetMovieIndTrack(object.movie, object.videoTrackIndex);
  qt::Media media = track ? qt::GetTrackMedia(track) : nullptr;
  if (media == nullptr) return nullptr;
  qt::GetMediaSampleDescription(media, 1, description.handle);
  qt::Handle extension = nullptr;
  if (qt::GetImageDescriptionExtension(description.handle, &extension, type, 1) != qt::noErr) return nullptr;
  return extension;
}

// The exponent that takes pixels of gamma `actual` to gamma `movie`; 0 when
// either level is not a gamma (0 or -1 mean "none" and "the source's own"):
// a correction by such a number would wipe the picture out rather than
// correct it.
double Exponent(qt::Fixed actualGamma, qt::Fixed movieGamma) {
  if (actualGamma <= 0 || movieGamma <= 0) return 0.0;
  // Actual 1.25 and movie 2.5 give 0.5, which turns the 8-bit value 64 into 128; an exponent below
  // 1 brightens the picture.
  return (actualGamma / 65536.0) / (movieGamma / 65536.0);
}

// Every 16-bit component goes through one table: the byte swap is done
// before the lookup, the power (colour components only) and the rescale to
// 0..32768 are folded into it.
std::vector<std::uint16_t> DeepTable(double exponent) {
  std::vector<std::uint16_t> table(65536);
  for (std::uint32_t v = 0; v < 65536; ++v) {
    std::uint32_t value = v;
    if (exponent > 0.0) value = static_cast<std::uint32_t>(std::pow(v / 65535.0, exponent) * 65535.0 + 0.5);
    // Rounds to nearest: 65535 becomes 32768 and 32768 becomes 16384. The largest product plus
    // 32767 is 2147483647, so the sum fits in 32 bits.
    table[v] = static_cast<std::uint16_t>((value * 32768u + 32767u) / 65535u);
  }
  return table;
}

// The table without a power, for alpha and for colour that needs no gamma; it is built on first
// use and kept for later pictures.
const std::vector<std::uint16_t>& RangeTable() {
  static const std::vector<std::uint16_t> table = DeepTable(0.0);
  return table;
}

}  // namespace

qt::Fixed ReadGammaExtension(const Reelwick& object) {
  qt::HandleHolder extension(FirstVideoExtension(object, qt::FourCC("gama")));
  if (extension.handle == nullptr || qt::GetHandleSize(extension.handle) < 4) return 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(*extension.handle);
  // Assembled byte by byte, so the machine's byte order does not matter: 00 02 80 00 gives
  // 0x28000, which is 2.5.
  return static_cast<qt::Fixed>((static_cast<std::uint32_t>(bytes[0]) << 24) |
                                (static_cast<std::uint32_t>(bytes[1]) << 16) |
                                (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3]);
}

bool HasColorExtension(const Reelwick& object) {
  qt::HandleHolder extension(FirstVideoExtension(object, qt::FourCC("colr")));
  return extension.handle != nullptr;
}

qt::Fixed MovieGamma(const Reelwick& object) {
  // A stored gamma of 0 counts as missing, so the 'colr' test then decides.
  if (const qt::Fixed gamma = ReadGammaExtension(object); gamma != 0) return gamma;
  return HasColorExtension(object) ? 0 : kDefaultMovieGamma;
}

GammaPlan PlanGamma(const Reelwick& object) {
  GammaPlan plan;
  plan.movieGamma = MovieGamma(object);
  // Without rules the answer is 1, which turns off both the request for the movie's gamma and the
  // correction by hand.
  plan.gammaAnswer = gammaRules != nullptr ? gammaRules->Evaluate(object.gammaKey) : 1;
  return plan;
}

void RequestWorldGamma(const Reelwick& object, const GammaPlan& plan, qt::GWorldPtr world) {
  qt::PixMapHandle pixels = qt::GetGWorldPixMap(world);
  if (!object.legacyCodecsAndGamma && plan.movieGamma != 0 && plan.gammaAnswer == 0) {
    qt::QTSetPixMapHandleRequestedGammaLevel(pixels, plan.movieGamma);
  } else if (object.gammaKey.codec == static_cast<std::int32_t>(qt::FourCC("apch")) ||
             object.gammaKey.codec == static_cast<std::int32_t>(qt::FourCC("apcn"))) {
    // ProRes is decoded at its own gamma when the rules do not manage it.
    qt::QTSetPixMapHandleRequestedGammaLevel(pixels, qt::kQTUseSourceGammaLevel);
  }
}

void CorrectWorldPixels(const Reelwick& object, const GammaPlan& plan, qt::GWorldPtr world, bool deep) {
  qt::PixMapHandle pixels = qt::GetGWorldPixMap(world);
  // A movie gamma of 0 makes both levels 0, so they compare equal below and no gamma is applied.
  const qt::Fixed actualGamma = plan.movieGamma != 0 ? qt::QTGetPixMapHandleGammaLevel(pixels) : 0;
  const bool applyGamma = actualGamma != plan.movieGamma && !object.legacyCodecsAndGamma && plan.gammaAnswer == 0;
  auto* base = reinterpret_cast<std::uint8_t*>(qt::GetPixBaseAddr(pixels));
  if (base == nullptr) return;
  const std::int32_t rowBytes = qt::QTGetPixMapHandleRowBytes(pixels);
  if (deep) {
    // A deep picture goes through even without gamma, because its components still need the host's
    // range and perhaps the byte swap.
    CorrectDeepPicture(base, rowBytes, object.width, object.height, object.depthKey.status == 1, applyGamma,
                       actualGamma, plan.movieGamma);
  } else if (applyGamma) {
    CorrectGamma8(base, rowBytes, object.width, object.height, actualGamma, plan.movieGamma);
  }
}

void CorrectGamma8(std::uint8_t* base, std::int32_t rowBytes, std::int32_t width, std::int32_t height,
                   qt::Fixed actualGamma, qt::Fixed movieGamma) {
  if (actualGamma == movieGamma || height <= 0 || width <= 0 || base == nullptr) return;
  const double exponent = Exponent(actualGamma, movieGamma);
  if (exponent <= 0.0) return;
  // The same power for every byte value, computed once.
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(std::pow(v / 255.0, exponent) * 255.0 + 0.5);
  }
  for (std::int32_t y = 0; y < height; ++y) {
    // Rows are found through rowBytes, not width, since they may be padded; y is widened first so
    // that the product is not limited to 32 bits.
    std::uint8_t* pixel = base + static_cast<std::ptrdiff_t>(y) * rowBytes;
    for (std::int32_t x = 0; x < width; ++x, pixel += 4) {
      pixel[1] = table[pixel[1]];
      pixel[2] = table[pixel[2]];
      pixel[3] = table[pixel[3]];
    }
  }
}

// Not repeatable on the same pixels: a second pass would take a full component from 32768 down to
// 16384.
void CorrectDeepPicture(std::uint8_t* base, std::int32_t rowBytes, std::int32_t width, std::int32_t height,
                        bool swapBytes, bool applyGamma, qt::Fixed actualGamma, qt::Fixed movieGamma) {
  if (height <= 0 || width <= 0 || base == nullptr) return;
  const bool gamma = applyGamma && actualGamma != movieGamma && Exponent(actualGamma, movieGamma) > 0.0;
  std::vector<std::uint16_t> gammaTable;
  if (gamma) gammaTable = DeepTable(Exponent(actualGamma, movieGamma));
  const std::vector<std::uint16_t>& alphaTable = RangeTable();
  // Bound by reference, so the 65536 entries are not copied; gammaTable is declared outside the
  // condition so that it outlives the loop.
  const std::vector<std::uint16_t>& colourTable = gamma ? gammaTable : alphaTable;
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * rowBytes;
    for (std::int32_t x = 0; x < width; ++x) {
      for (int c = 0; c < 4; ++c) {
        std::uint8_t* at = row + (static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(c)) * 2;
        std::uint16_t v = 0;
        std::memcpy(&v, at, sizeof v);
        // The tables are indexed by the native value: big-endian bytes 12 34, read on a
        // little-endian machine as 0x3412, become 0x1234 before the lookup.
        if (swapBytes) v = static_cast<std::uint16_t>((v >> 8) | (v << 8));
        v = (c == 0 ? alphaTable : colourTable)[v];
        std::memcpy(at, &v, sizeof v);
      }
    }
  }
}

}  // namespace reelwick
