// The image description extensions' one read and one write each: the
// stored bytes each box is made of, what a read refuses, and the boxes of
// the fixtures read as ffprobe reads them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <variant>
#include <vector>

#include "media/movie/ByteReader.h"
#include "media/movie/DescriptionExtensions.h"
#include "media/movie/Descriptions.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieErrors.h"
#include "media/movie/MovieSource.h"
#include "media/write/BoxBuilder.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

using Value = std::variant<ColorParameters, std::int32_t, PixelSpacing, FieldInfo, CleanAperture>;

Result ReadAs(std::span<const std::uint8_t> payload, ColorParameters& out) { return ReadColorBox(payload, out); }
Result ReadAs(std::span<const std::uint8_t> payload, std::int32_t& out) { return ReadGammaBox(payload, out); }
Result ReadAs(std::span<const std::uint8_t> payload, PixelSpacing& out) { return ReadPixelAspectBox(payload, out); }
Result ReadAs(std::span<const std::uint8_t> payload, FieldInfo& out) { return ReadFieldInfoBox(payload, out); }
Result ReadAs(std::span<const std::uint8_t> payload, CleanAperture& out) {
  return ReadCleanApertureBox(payload, out);
}

void WriteAs(BoxBuilder& b, const ColorParameters& value) { WriteColorBox(b, value); }
void WriteAs(BoxBuilder& b, std::int32_t value) { WriteGammaBox(b, value); }
void WriteAs(BoxBuilder& b, const PixelSpacing& value) { WritePixelAspectBox(b, value); }
void WriteAs(BoxBuilder& b, const FieldInfo& value) { WriteFieldInfoBox(b, value); }
void WriteAs(BoxBuilder& b, const CleanAperture& value) { WriteCleanApertureBox(b, value); }

std::uint32_t TypeOf(const Value& value) {
  switch (value.index()) {
    case 0: return FourCC("colr");
    case 1: return FourCC("gama");
    case 2: return FourCC("pasp");
    case 3: return FourCC("fiel");
    default: return FourCC("clap");
  }
}

ColorParameters Color(std::uint32_t kind, std::uint16_t primaries, std::uint16_t transfer, std::uint16_t matrix,
                      bool fullRange = false) {
  ColorParameters out;
  out.kind = kind;
  out.primaries = primaries;
  out.transfer = transfer;
  out.matrix = matrix;
  out.fullRange = fullRange;
  return out;
}

struct Case {
  const char* name;
  std::vector<std::uint8_t> payload;  // as stored, after the box header
  Value value;
  // What the write makes of `value`: exactly `payload`, or (where the
  // payload holds bytes the fields do not keep) a box that reads as
  // `value`, or (a kind the engine never writes) something else.
  enum Written { kSameBytes, kSameFields, kOtherKind } written;
};

// Distinct values in every field, so that two fields read into each
// other's places, or a field from a neighbour's bytes, cannot pass.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"nclc", {'n', 'c', 'l', 'c', 0, 9, 0, 14, 0, 10}, Color(kColorParameterNclc, 9, 14, 10), Case::kSameBytes},
      {"nclc past one byte", {'n', 'c', 'l', 'c', 0x01, 0x02, 0x03, 0x04, 0x05, 0x06},
       Color(kColorParameterNclc, 0x0102, 0x0304, 0x0506), Case::kSameBytes},
      {"nclx full range", {'n', 'c', 'l', 'x', 0, 1, 0, 13, 0, 5, 0x80}, Color(kColorParameterNclx, 1, 13, 5, true),
       Case::kSameBytes},
      {"nclx video range", {'n', 'c', 'l', 'x', 0, 6, 0, 1, 0, 7, 0x00}, Color(kColorParameterNclx, 6, 1, 7, false),
       Case::kSameBytes},
      // Only the top bit is the range; the rest is reserved.
      {"nclx reserved bits", {'n', 'c', 'l', 'x', 0, 6, 0, 1, 0, 7, 0x7F}, Color(kColorParameterNclx, 6, 1, 7, false),
       Case::kSameFields},
      {"nclx codes ending in 0x80", {'n', 'c', 'l', 'x', 0, 0x80, 0, 0x80, 0, 0x80, 0x00},
       Color(kColorParameterNclx, 0x80, 0x80, 0x80, false), Case::kSameBytes},
      // An ICC profile: the kind and nothing else.
      {"prof", {'p', 'r', 'o', 'f', 1, 2, 3, 4, 5, 6, 7, 8}, Color(FourCC("prof"), 2, 2, 2), Case::kOtherKind},
      {"gama 2.8", {0x00, 0x02, 0xCC, 0xCD}, std::int32_t{0x0002CCCD}, Case::kSameBytes},
      {"gama 1.0", {0x00, 0x01, 0x00, 0x00}, std::int32_t{0x00010000}, Case::kSameBytes},
      {"pasp 40:33", {0, 0, 0, 40, 0, 0, 0, 33}, PixelSpacing{40, 33}, Case::kSameBytes},
      {"pasp past 16 bits", {0x00, 0x01, 0x00, 0x02, 0x80, 0x00, 0x00, 0x01}, PixelSpacing{0x10002, 0x80000001},
       Case::kSameBytes},
      {"pasp with bytes after it", {0, 0, 0, 10, 0, 0, 0, 11, 0xFF, 0xFF}, PixelSpacing{10, 11}, Case::kSameFields},
      {"fiel progressive", {1, 0}, FieldInfo{kFieldCountProgressive, kFieldDetailUnknown}, Case::kSameBytes},
      {"fiel top stored, bottom shown", {2, 9}, FieldInfo{kFieldCountInterlaced, kFieldDetailTopStoredBottomShown},
       Case::kSameBytes},
      {"fiel bottom stored, top shown", {2, 14}, FieldInfo{kFieldCountInterlaced, kFieldDetailBottomStoredTopShown},
       Case::kSameBytes},
      {"clap 720x486, centred",
       {0, 0, 2, 0xD0, 0, 0, 0, 1, 0, 0, 1, 0xE6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1},
       CleanAperture{{720, 1}, {486, 1}, {0, 1}, {0, 1}}, Case::kSameBytes},
      {"clap off centre, negative offset",
       {0, 0, 0x0B, 0x3F, 0, 0, 0, 4, 0, 0, 0x07, 0x99, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xF9, 0, 0, 0, 2, 0, 0, 0, 5,
        0, 0, 0, 6},
       CleanAperture{{2879, 4}, {1945, 3}, {-7, 2}, {5, 6}}, Case::kSameBytes},
  };
  return cases;
}

std::string Describe(const Value& value) {
  return std::visit(
      [](const auto& v) {
        BoxBuilder b;
        WriteAs(b, v);
        std::string hex;
        for (std::uint8_t byte : b.Data()) {
          static const char kDigits[] = "0123456789abcdef";
          hex += kDigits[byte >> 4];
          hex += kDigits[byte & 15];
        }
        return hex;
      },
      value);
}

TEST(DescriptionExtensions, EachBoxReadsAndWritesItsStoredFields) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::visit(
        [&](const auto& want) {
          using T = std::decay_t<decltype(want)>;
          T got{};
          ASSERT_EQ(ReadAs(c.payload, got), err::kNone);
          EXPECT_TRUE(got == want) << "read as " << Describe(Value(got)) << ", want " << Describe(c.value);

          // The write: the whole box, header and all.
          BoxBuilder b;
          WriteAs(b, want);
          const std::vector<std::uint8_t>& box = b.Data();
          ASSERT_GE(box.size(), 8u);
          EXPECT_EQ(GetU32(box.data()), box.size());
          EXPECT_EQ(GetU32(box.data() + 4), TypeOf(c.value));
          const std::vector<std::uint8_t> written(box.begin() + 8, box.end());
          if (c.written == Case::kSameBytes) {
            EXPECT_EQ(written, c.payload);
          }
          if (c.written == Case::kSameFields) {
            T again{};
            ASSERT_EQ(ReadAs(written, again), err::kNone);
            EXPECT_TRUE(again == want);
          }
        },
        c.value);
  }
}

// Every payload cut short of its fields is refused, and leaves what it
// was to be read into as it was. Each cut is its own allocation, so a read
// past it is a fault the address sanitizer reports.
TEST(DescriptionExtensions, PayloadsCutShortAreRefusedWithoutReadingPastThem) {
  for (const Case& c : Cases()) {
    if (c.written == Case::kOtherKind) continue;
    std::visit(
        [&](const auto& want) {
          using T = std::decay_t<decltype(want)>;
          BoxBuilder b;
          WriteAs(b, want);
          const std::size_t needed = b.Size() - 8;
          for (std::size_t length = 0; length < needed; ++length) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(length) + " bytes");
            const auto cut = std::make_unique<std::uint8_t[]>(length + 1);
            std::copy(c.payload.begin(), c.payload.begin() + static_cast<std::ptrdiff_t>(length), cut.get());
            T got = want;
            EXPECT_EQ(ReadAs(std::span<const std::uint8_t>(cut.get(), length), got), err::kInvalidSampleDescription);
            EXPECT_TRUE(got == want);
          }
        },
        c.value);
  }
}

TEST(DescriptionExtensions, ValuesNoPictureHasAreRefused) {
  struct Bad {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint8_t> payload;
  };
  const std::vector<std::uint8_t> clap = {0, 0, 2, 0xD0, 0, 0, 0, 1, 0, 0, 1, 0xE6, 0, 0, 0, 1,
                                          0, 0, 0, 0,    0, 0, 0, 1, 0, 0, 0, 0,    0, 0, 0, 1};
  std::vector<Bad> cases = {
      {"pasp no horizontal spacing", FourCC("pasp"), {0, 0, 0, 0, 0, 0, 0, 1}},
      {"pasp no vertical spacing", FourCC("pasp"), {0, 0, 0, 1, 0, 0, 0, 0}},
  };
  for (std::size_t denominator = 4; denominator < clap.size(); denominator += 8) {
    std::vector<std::uint8_t> bad = clap;
    bad[denominator + 3] = 0;
    cases.push_back({"clap with a zero denominator", FourCC("clap"), bad});
  }
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.type == FourCC("pasp")) {
      PixelSpacing spacing{7, 8};
      EXPECT_EQ(ReadPixelAspectBox(c.payload, spacing), err::kInvalidSampleDescription);
      EXPECT_EQ(spacing, (PixelSpacing{7, 8}));
    } else {
      CleanAperture aperture;
      EXPECT_EQ(ReadCleanApertureBox(c.payload, aperture), err::kInvalidSampleDescription);
      EXPECT_EQ(aperture, CleanAperture{});
    }
  }
}

// The fixtures' own boxes, from both writers, read as ffprobe reads them:
// the pixel aspect (reduced, as ffprobe prints it), one field as
// progressive, and the range an 'nclx' states. 'nclc' says nothing of the
// range, and ffprobe then takes the decoder's.
TEST(DescriptionExtensions, FixtureBoxesReadAsFfprobeReadsThem) {
  const std::uint32_t vide = FourCC("vide");
  int pasps = 0, fiels = 0, nclxs = 0;
  for (const char* name :
       {"dv_ntsc.mov", "dv_ntsc_wide.mov", "dv_pal_wide.mov", "dv_ntsc_recorded.mov", "dv50_ntsc.mov",
        "dvcprohd_1080i50.mov", "h264_bt709_full.mp4", "h264_bframes.mp4", "mpeg4_bt709.mov", "png_gama18.mov",
        "prores_hq.mov", "uncompressed_2vuy_sd.mov", "mobile.3gp", "gstreamer/dv_qtmux.mov",
        "gstreamer/h264_mp4mux.mp4", "gstreamer/h264_qtmux.mov", "gstreamer/hevc_10bit_mp4mux.mp4",
        "gstreamer/h264_aac_fragmented_mp4mux.mp4", "gstreamer/v210_qtmux.mov"}) {
    SCOPED_TRACE(name);
    const std::string path = FixturePath(name);
    std::unique_ptr<Movie> movie;
    ASSERT_EQ(OpenMovie(path, 0, movie), err::kNone);
    const Track* track = movie->IndTrack(1);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->media.handlerType, vide);
    const std::vector<std::uint8_t>& stored = track->media.descriptions.at(0);
    auto probe = ProbeVideo(path, "sample_aspect_ratio,field_order,color_range");

    std::span<const std::uint8_t> payload;
    if (FindDescriptionExtension(vide, stored, FourCC("pasp"), 1, payload)) {
      PixelSpacing spacing;
      ASSERT_EQ(ReadPixelAspectBox(payload, spacing), err::kNone);
      const std::uint32_t common = std::gcd(spacing.horizontal, spacing.vertical);
      EXPECT_EQ(probe["sample_aspect_ratio"],
                std::to_string(spacing.horizontal / common) + ":" + std::to_string(spacing.vertical / common));
      ++pasps;
    }
    if (FindDescriptionExtension(vide, stored, FourCC("fiel"), 1, payload)) {
      FieldInfo fields;
      ASSERT_EQ(ReadFieldInfoBox(payload, fields), err::kNone);
      EXPECT_EQ(fields.count == kFieldCountProgressive, probe["field_order"] == "progressive");
      ++fiels;
    }
    if (FindDescriptionExtension(vide, stored, FourCC("colr"), 1, payload)) {
      ColorParameters color;
      ASSERT_EQ(ReadColorBox(payload, color), err::kNone);
      if (color.StatesRange()) {
        EXPECT_EQ(probe["color_range"], color.fullRange ? "pc" : "tv");
        ++nclxs;
      }
    }
  }
  // The list holds each kind, from each writer.
  EXPECT_GE(pasps, 15);
  EXPECT_GE(fiels, 10);
  EXPECT_GE(nclxs, 4);
}

}  // namespace
}  // namespace media::test
