/*
 * Decodes the payloads of five image description extensions into plain values. Each reader fills a
 * local through a ByteReader, asks once after the reads whether the bytes sufficed, and copies the
 * result out last, so a failed read leaves the caller's value as it was. The readers share no
 * state and can be called in any order.
 */
#include "media/movie/DescriptionExtensions.h"

#include "media/movie/ByteReader.h"
#include "media/movie/MovieErrors.h"

namespace media {

Result ReadColorBox(std::span<const std::uint8_t> payload, ColorParameters& out) {
  ByteReader r(payload);
  ColorParameters color;
  color.kind = r.U32();
  // Other kinds need just their four bytes and keep the unspecified defaults. 'nclc' needs 10
  // bytes in all and 'nclx' 11, so an 'nclx' payload of 10 fails.
  if (color.HasCodes()) {
    color.primaries = r.U16();
    color.transfer = r.U16();
    color.matrix = r.U16();
    if (color.StatesRange()) color.fullRange = (r.U8() & kNclxFullRange) != 0;
  }
  if (!r.Ok()) return err::kInvalidSampleDescription;
  out = color;
  return err::kNone;
}

Result ReadGammaBox(std::span<const std::uint8_t> payload, std::int32_t& gamma) {
  ByteReader r(payload);
  const std::int32_t value = r.S32();
  if (!r.Ok()) return err::kInvalidSampleDescription;
  gamma = value;
  return err::kNone;
}

Result ReadPixelAspectBox(std::span<const std::uint8_t> payload, PixelSpacing& out) {
  ByteReader r(payload);
  PixelSpacing spacing;
  spacing.horizontal = r.U32();
  spacing.vertical = r.U32();
  // A zero spacing describes no pixel at all.
  if (!r.Ok() || spacing.horizontal == 0 || spacing.vertical == 0) return err::kInvalidSampleDescription;
  out = spacing;
  return err::kNone;
}

Result ReadFieldInfoBox(std::span<const std::uint8_t> payload, FieldInfo& out) {
  ByteReader r(payload);
  FieldInfo fields;
  fields.count = r.U8();
  fields.detail = r.U8();
  if (!r.Ok()) return err::kInvalidSampleDescription;
  out = fields;
  return err::kNone;
}

Result ReadCleanApertureBox(std::span<const std::uint8_t> payload, CleanAperture& out) {
  ByteReader r(payload);
  CleanAperture aperture;
  for (ExtensionRational* value :
       {&aperture.width, &aperture.height, &aperture.horizontalOffset, &aperture.verticalOffset}) {
    value->numerator = r.S32();
    value->denominator = r.U32();
    // Testing this ahead of r.Ok() changes nothing for the caller, as a short payload and a zero
    // denominator give the same error.
    if (value->denominator == 0) return err::kInvalidSampleDescription;
  }
  if (!r.Ok()) return err::kInvalidSampleDescription;
  out = aperture;
  return err::kNone;
}

}  // namespace media
