#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/engine/Result.h"

namespace media {

// The extension boxes of an image description the engine reads: colour
// ('colr'), gamma ('gama'), pixel aspect ('pasp'), field order ('fiel')
// and clean aperture ('clap'). Each has one read, bounded by the payload
// it is given (everything after the box header), and one write of the
// whole box into any builder with Open, Close, U8, U16 and U32
// (media/write/BoxBuilder.h). This is the one place their layouts are
// spelled out. A payload too short for its box, or with a value the box
// cannot hold (a zero spacing or denominator), reads as
// err::kInvalidSampleDescription; bytes after the fields are left alone,
// as writers may add to a box.

// 'colr': a colour parameter kind, then for 'nclc' (QuickTime) and 'nclx'
// (MPEG-4) the primaries, transfer function and matrix codes (ISO/IEC
// 23001-8 numbering, 2 = unspecified); 'nclx' adds a byte whose top bit
// says the samples are full range. Other kinds ('prof', 'rICC': an ICC
// profile) carry no codes.
constexpr std::uint32_t kColorParameterNclc = FourCC("nclc");
constexpr std::uint32_t kColorParameterNclx = FourCC("nclx");
constexpr std::size_t kColorKindSize = 4;
constexpr std::size_t kNclcPayloadSize = kColorKindSize + 2 + 2 + 2;
constexpr std::size_t kNclxPayloadSize = kNclcPayloadSize + 1;
constexpr std::uint8_t kNclxFullRange = 0x80;
constexpr std::uint16_t kColorCodeUnspecified = 2;

struct ColorParameters {
  std::uint32_t kind = kColorParameterNclc;
  std::uint16_t primaries = kColorCodeUnspecified;
  std::uint16_t transfer = kColorCodeUnspecified;
  std::uint16_t matrix = kColorCodeUnspecified;
  bool fullRange = false;  // only 'nclx' states it

  bool HasCodes() const { return kind == kColorParameterNclc || kind == kColorParameterNclx; }
  bool StatesRange() const { return kind == kColorParameterNclx; }
  bool operator==(const ColorParameters&) const = default;
};

// Any kind reads; the codes only for 'nclc' and 'nclx' (others leave them
// unspecified).
Result ReadColorBox(std::span<const std::uint8_t> payload, ColorParameters& out);

// 'gama': the gamma of the pictures, 16.16 fixed.
constexpr std::size_t kGammaPayloadSize = 4;
Result ReadGammaBox(std::span<const std::uint8_t> payload, std::int32_t& gamma);

// 'pasp': the horizontal and vertical spacing of the pixels.
constexpr std::size_t kPixelAspectPayloadSize = 4 + 4;
struct PixelSpacing {
  std::uint32_t horizontal = 1;
  std::uint32_t vertical = 1;
  bool operator==(const PixelSpacing&) const = default;
};
Result ReadPixelAspectBox(std::span<const std::uint8_t> payload, PixelSpacing& out);

// 'fiel': one field (progressive) or two, and for two their order.
constexpr std::size_t kFieldInfoPayloadSize = 1 + 1;
constexpr std::uint8_t kFieldCountProgressive = 1;
constexpr std::uint8_t kFieldCountInterlaced = 2;
constexpr std::uint8_t kFieldDetailUnknown = 0;
// For two fields, which is stored first and which is shown first.
constexpr std::uint8_t kFieldDetailTopStoredTopShown = 1;
constexpr std::uint8_t kFieldDetailBottomStoredBottomShown = 6;
constexpr std::uint8_t kFieldDetailTopStoredBottomShown = 9;
constexpr std::uint8_t kFieldDetailBottomStoredTopShown = 14;
struct FieldInfo {
  std::uint8_t count = kFieldCountProgressive;
  std::uint8_t detail = kFieldDetailUnknown;
  bool operator==(const FieldInfo&) const = default;
};
Result ReadFieldInfoBox(std::span<const std::uint8_t> payload, FieldInfo& out);

// 'clap': the clean aperture's width and height and the offsets of its
// centre from the picture's, each a rational of 32-bit numerator and
// denominator. The offsets may be negative.
constexpr std::size_t kCleanAperturePayloadSize = 8 * 4;
struct ExtensionRational {
  std::int32_t numerator = 0;
  std::uint32_t denominator = 1;
  bool operator==(const ExtensionRational&) const = default;
};
struct CleanAperture {
  ExtensionRational width;
  ExtensionRational height;
  ExtensionRational horizontalOffset;
  ExtensionRational verticalOffset;
  bool operator==(const CleanAperture&) const = default;
};
Result ReadCleanApertureBox(std::span<const std::uint8_t> payload, CleanAperture& out);

template <typename Builder>
void WriteColorBox(Builder& b, const ColorParameters& color) {
  const std::size_t colr = b.Open(FourCC("colr"));
  b.U32(color.StatesRange() ? kColorParameterNclx : kColorParameterNclc);
  b.U16(color.primaries);
  b.U16(color.transfer);
  b.U16(color.matrix);
  if (color.StatesRange()) b.U8(color.fullRange ? kNclxFullRange : 0);
  b.Close(colr);
}

template <typename Builder>
void WriteGammaBox(Builder& b, std::int32_t gamma) {
  const std::size_t gama = b.Open(FourCC("gama"));
  b.U32(static_cast<std::uint32_t>(gamma));
  b.Close(gama);
}

template <typename Builder>
void WritePixelAspectBox(Builder& b, const PixelSpacing& spacing) {
  const std::size_t pasp = b.Open(FourCC("pasp"));
  b.U32(spacing.horizontal);
  b.U32(spacing.vertical);
  b.Close(pasp);
}

template <typename Builder>
void WriteFieldInfoBox(Builder& b, const FieldInfo& fields) {
  const std::size_t fiel = b.Open(FourCC("fiel"));
  b.U8(fields.count);
  b.U8(fields.detail);
  b.Close(fiel);
}

template <typename Builder>
void WriteCleanApertureBox(Builder& b, const CleanAperture& aperture) {
  const std::size_t clap = b.Open(FourCC("clap"));
  for (const ExtensionRational* value :
       {&aperture.width, &aperture.height, &aperture.horizontalOffset, &aperture.verticalOffset}) {
    b.U32(static_cast<std::uint32_t>(value->numerator));
    b.U32(value->denominator);
  }
  b.Close(clap);
}

}  // namespace media
