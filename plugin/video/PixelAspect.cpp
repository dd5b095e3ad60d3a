/*
 * Finds the pixel aspect ratio of a video sample description and stores it on the object.
 * DerivePixelAspect asks up to three sources in a fixed order, and hasPixelAspect, cleared at the
 * start, stops the later ones once an earlier one has answered. Ratios from the description's
 * property and from the 'pasp' extension pass through NormalisePixelAspect first; a ratio detected
 * in DV frames is stored as it comes.
 */
#include "plugin/video/PixelAspect.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "plugin/dv/DVCodec.h"
#include "plugin/dv/DVPixelAspect.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/UserDataRecord.h"
#include "plugin/movie/UserDataReader.h"
#include "plugin/quicktime/Descriptions.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"
#include "plugin/video/CodecSets.h"

namespace reelwick {

namespace {

using qt::FourCC;

// Disposes of the handle on each way out of the scope. Copying is deleted because two holders of
// one handle would dispose of it twice.
struct HandleHolder {
  qt::Handle handle = nullptr;
  HandleHolder() = default;
  HandleHolder(const HandleHolder&) = delete;
  HandleHolder& operator=(const HandleHolder&) = delete;
  ~HandleHolder() { qt::DisposeHandle(handle); }
};

std::uint32_t BigEndian32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// Whether the movie's '@VLT' item starts with the host's marker and its
// zero byte.
bool MadeByVeltrane(Reelwick& object) {
  host::UserDataRecord record{};
  record.object = &object;
  record.itemType = FourCC("@VLT");
  // With no buffer set, this first call serves to learn the item's size; the second fills the
  // vector made from it. Fewer than 32 bytes cannot hold the marker, and the comparison below
  // reads 32.
  if (SelGetUserData(&object, nullptr, &record) != 0 || record.itemSize < 32) return false;
  std::vector<char> item(static_cast<std::size_t>(record.itemSize));
  record.itemBuffer = item.data();
  if (SelGetUserData(&object, nullptr, &record) != 0 || record.itemSize < 32) return false;
  return std::memcmp(item.data(), kVeltraneMarker, 32) == 0;
}

}  // namespace

void DerivePixelAspect(Reelwick& object, qt::Handle description) {
  // Only the flag is cleared: the two numbers keep their former values when no source answers, so
  // they mean something only while the flag is set.
  object.hasPixelAspect = false;
  const auto* image = qt::DescriptionAs<qt::ImageDescription>(description);
  if (image == nullptr) return;
  const std::uint32_t codec = image->cType;

  HandleHolder extension;
  const qt::OSErr extensionError =
      qt::GetImageDescriptionExtension(description, &extension.handle, FourCC("pasp"), 1);

  if (IsDVCodec(codec)) {
    std::uint32_t denominator = 0, numerator = 0;
    DetectDVPixelAspectRatio(object.movie, codec, &denominator, &numerator);
    if (numerator != 0 && denominator != 0) {
      object.pixelAspectNum = numerator;
      object.pixelAspectDen = denominator;
      object.hasPixelAspect = true;
    }
  }

  if (!object.hasPixelAspect && IsDVFamilyCodec(codec)) {
    std::uint32_t spacing[2] = {0, 0};
    qt::ByteCount used = 0;
    // Equal spacings do not count as an answer here, which leaves the 'pasp' extension its turn.
    if (qt::ICMImageDescriptionGetProperty(description, qt::kQTPropertyClass_ImageDescription,
                                           qt::kICMImageDescriptionPropertyID_PixelAspectRatio, sizeof spacing,
                                           spacing, &used) == qt::noErr &&
        spacing[0] != spacing[1]) {
      // For the four HD codecs below, the spacings read only decide that this branch runs; fixed
      // sizes replace them, such as 1920:1280, or 3:2, for 'dvh6'.
      std::uint32_t numerator = spacing[0], denominator = spacing[1];
      // The HD DV formats are stored at a reduced width: their ratio is
      // the stored raster's to the displayed one.
      if (codec == FourCC("dvh6")) {
        numerator = 1920;
        denominator = 1280;
      } else if (codec == FourCC("dvh5")) {
        numerator = 1920;
        denominator = 1440;
      } else if (codec == FourCC("dvhp") || codec == FourCC("dvhq")) {
        numerator = 1280;
        denominator = 960;
      }
      NormalisePixelAspect(numerator, denominator);
      object.pixelAspectNum = numerator;
      object.pixelAspectDen = denominator;
      object.hasPixelAspect = true;
    }
  }

  // An extension too short for its two spacings says nothing.
  if (!object.hasPixelAspect && extensionError == qt::noErr && extension.handle != nullptr &&
      qt::GetHandleSize(extension.handle) >= 8) {
    std::uint32_t numerator = BigEndian32(*extension.handle);
    std::uint32_t denominator = BigEndian32(*extension.handle + 4);
    // The swap has to come before normalising, since the table matches one order only: a stored
    // 11:10 turns into 10:11 and then 648:720.
    if (MadeByVeltrane(object)) std::swap(numerator, denominator);
    NormalisePixelAspect(numerator, denominator);
    object.pixelAspectNum = numerator;
    object.pixelAspectDen = denominator;
    object.hasPixelAspect = true;
  }
}

void NormalisePixelAspect(std::uint32_t& numerator, std::uint32_t& denominator) {
  struct Mapping {
    std::uint32_t fromNum, fromDen, toNum, toDen;
  };
  static constexpr Mapping kMappings[] = {
      {10, 11, 648, 720},
      {59, 54, 768, 720},
      {40, 33, 6, 5},
      {118, 81, 64, 45},
  };
  for (const Mapping& m : kMappings) {
    if (numerator == m.fromNum && denominator == m.fromDen) {
      numerator = m.toNum;
      denominator = m.toDen;
      break;
    }
  }
  if (numerator <= 32767 && denominator <= 32767) return;
  const std::uint32_t scaledNum = numerator / 32767;
  const std::uint32_t scaledDen = denominator / 32767;
  if (scaledNum != 0 && scaledDen != 0) {
    numerator = scaledNum;
    denominator = scaledDen;
    return;
  }
  // One side is small: the plain division would make it 0 and hand the host
  // a ratio with a zero in it. Reduce by the common divisor, and when still
  // too large scale both so the larger fits, keeping the smaller at least 1.
  std::uint32_t a = numerator, b = denominator;
  // Euclid's algorithm leaves the greatest common divisor in a. For 60000:30000 it is 30000, which
  // gives 2:1 and needs no scaling.
  while (b != 0) {
    const std::uint32_t r = a % b;
    a = b;
    b = r;
  }
  if (a > 1) {
    numerator /= a;
    denominator /= a;
  }
  if (numerator > 32767 || denominator > 32767) {
    const std::uint64_t larger = numerator > denominator ? numerator : denominator;
    // The product is taken in 64 bits because 32 could overflow, and half the divisor is added to
    // round to nearest: 100001:20000 becomes 32767:6553.
    const auto scale = [larger](std::uint32_t v) {
      const std::uint64_t scaled = (std::uint64_t{v} * 32767 + larger / 2) / larger;
      return static_cast<std::uint32_t>(scaled == 0 ? 1 : scaled);
    };
    numerator = scale(numerator);
    denominator = scale(denominator);
  }
}

}  // namespace reelwick
