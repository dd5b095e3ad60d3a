/*
 * Checks four small video helpers against tables of inputs and expected answers: pixel aspect
 * normalising, codec classification, decoder availability and DV frame line counting. The codec
 * and decoder answers depend on the application type, which is shared state, so those tests set it
 * through a scope object that puts the old value back on exit. The aspect and frame tests depend
 * on their arguments alone, the latter using bytes read from DV fixtures.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/engine/Result.h"
#include "platform/vlt/Application.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/video/CheckDecoder.h"
#include "plugin/video/CodecSets.h"
#include "plugin/video/Is525LineFrame.h"
#include "plugin/video/PixelAspect.h"

namespace reelwick {
namespace {

using media::FourCC;

// A file that cannot be opened gives an empty vector rather than an error, so callers must check
// the size before indexing.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class AppTypeScope {
 public:
  // The old type is saved in the initialiser list, before the body overwrites it.
  explicit AppTypeScope(VLT::ApplicationType type) : saved_(VLT::GetApplicationType()) {
    VLT::SetApplicationType(type);
  }
  ~AppTypeScope() { VLT::SetApplicationType(saved_); }

 private:
  VLT::ApplicationType saved_;
};

// Ratios outside the known spacings change only when a side exceeds 32767: 32767:32767 stays as it
// is, while 32768:32768 becomes 1:1. A ratio still too large after reducing is capped, so 100000:3
// gives 32767:1.
TEST(NormalisePixelAspect, MapsKnownSpacingsAndScalesLargeRatios) {
  struct Case {
    std::uint32_t num, den, wantNum, wantDen;
  };
  const Case cases[] = {
      {10, 11, 648, 720},   {59, 54, 768, 720},      {40, 33, 6, 5},       {118, 81, 64, 45},
      {1, 1, 1, 1},         {11, 10, 11, 10},        {648, 720, 648, 720}, {70000, 35000, 2, 1},
      {32767, 32767, 32767, 32767}, {32768, 32768, 1, 1}, {65534, 32767, 2, 1},
      // The plain division would give a zero side: reduced and scaled instead.
      {40000, 100, 400, 1}, {100000, 3, 32767, 1}, {3, 100000, 1, 32767},
  };
  for (const Case& c : cases) {
    // The function rewrites both arguments in place, so it gets copies and the row stays intact
    // for the failure message.
    std::uint32_t num = c.num, den = c.den;
    NormalisePixelAspect(num, den);
    EXPECT_EQ(num, c.wantNum) << c.num << ":" << c.den;
    EXPECT_EQ(den, c.wantDen) << c.num << ":" << c.den;
    EXPECT_NE(den, 0u);
  }
}

TEST(CodecSets, NativeAndDVFamily) {
  AppTypeScope scope(VLT::ApplicationType::Encoder);
  const char* native[] = {"2vuy", "v210", "dv1n", "dv1p", "dv5n", "dv5p", "dvc ",
                          "dvcp", "dvh5", "dvh6", "dvhp", "dvhq", "dvpp"};
  for (const char* c : native) {
    // FourCC takes an array of five chars, a length the pointer has lost. The cast restores it, so
    // each string in the table must be exactly four characters long.
    const std::uint32_t code = FourCC(*reinterpret_cast<const char(*)[5]>(c));
    EXPECT_TRUE(IsNativeCodec(code)) << c;
    const bool uncompressed = std::string(c) == "2vuy" || std::string(c) == "v210";
    EXPECT_EQ(IsDVFamilyCodec(code), !uncompressed) << c;
  }
  for (std::uint32_t code : {FourCC("avc1"), FourCC("apch"), FourCC("UYVY"), FourCC("raw "), 0u}) {
    EXPECT_FALSE(IsNativeCodec(code));
    EXPECT_FALSE(IsDVFamilyCodec(code));
  }
}

TEST(CodecSets, UYVYIsNativeOnlyForTheEditor) {
  {
    // The inner block ends this scope first, so the second one saves the type the test began with,
    // not Editor.
    AppTypeScope scope(VLT::ApplicationType::Editor);
    EXPECT_TRUE(IsNativeCodec(FourCC("UYVY")));
    EXPECT_FALSE(IsDVFamilyCodec(FourCC("UYVY")));
  }
  AppTypeScope scope(VLT::ApplicationType::Other);
  EXPECT_FALSE(IsNativeCodec(FourCC("UYVY")));
}

TEST(CheckDecoder, NativeInstalledMissingAndTheEditorsOwnCodecs) {
  struct Case {
    const char* codec;
    VLT::ApplicationType app;
    bool want;
  };
  const Case cases[] = {
      {"dvc ", VLT::ApplicationType::Encoder, true},  // native, no decoder needed
      {"2vuy", VLT::ApplicationType::Encoder, true},
      {"avc1", VLT::ApplicationType::Encoder, true},  // libavcodec decodes it
      {"WRAW", VLT::ApplicationType::Encoder, false},
      {"WRAW", VLT::ApplicationType::Editor, true},
      {"m1s ", VLT::ApplicationType::Editor, true},
      {"m1s ", VLT::ApplicationType::Other, false},
      {"zzzz", VLT::ApplicationType::Editor, false},
  };
  for (const Case& c : cases) {
    AppTypeScope scope(c.app);
    Reelwick object;
    // Starts as the opposite of the expected answer, so a CheckDecoder that left the field
    // unwritten would fail the row.
    object.codecUsable = !c.want;
    const std::uint32_t code = FourCC(*reinterpret_cast<const char(*)[5]>(c.codec));
    EXPECT_EQ(CheckDecoder(object, code), c.want) << c.codec << " app " << static_cast<int>(c.app);
    EXPECT_EQ(object.codecUsable, c.want) << c.codec;
  }
}

TEST(Is525LineFrame, RealFramesAndTheShortPALCase) {
  // The first frame of each raw fixture: 120000 bytes with the 525 flag, and
  // 144000 bytes with the 625 flag.
  const std::vector<std::uint8_t> ntsc = ReadFile(std::string(REELWICK_FIXTURES) + "/dv_ntsc.dv");
  const std::vector<std::uint8_t> pal = ReadFile(std::string(REELWICK_FIXTURES) + "/dv_pal.dv");
  // Stops the test on a missing or short fixture, before byte 3 is indexed below.
  ASSERT_GE(ntsc.size(), 120000u);
  ASSERT_GE(pal.size(), 144000u);
  // The top bit of byte 3 is the flag: clear for 525 lines, set for 625. The size cases below mean
  // something only if the fixtures differ here.
  ASSERT_EQ(ntsc[3] & 0x80, 0);
  ASSERT_NE(pal[3] & 0x80, 0);

  EXPECT_TRUE(Is525LineFrame(ntsc.data(), 120000));
  EXPECT_FALSE(Is525LineFrame(pal.data(), 144000));
  // A 625-flagged frame cut to a 525-line frame's size counts as 525 lines.
  EXPECT_TRUE(Is525LineFrame(pal.data(), 120000));
  EXPECT_TRUE(Is525LineFrame(pal.data(), 143999));
  EXPECT_FALSE(Is525LineFrame(pal.data(), 144001));
  // A 525-flagged frame is 525 lines whatever its size.
  EXPECT_TRUE(Is525LineFrame(ntsc.data(), 144000));
  // Nothing to read: not a 525-line frame, and byte 3 is not touched.
  EXPECT_FALSE(Is525LineFrame(nullptr, 120000));
  EXPECT_FALSE(Is525LineFrame(ntsc.data(), 0));
  // Three bytes is the largest size that still lacks byte 3. This frame's flag is clear, so only
  // the size check can make the answer false.
  EXPECT_FALSE(Is525LineFrame(ntsc.data(), 3));
}

}  // namespace
}  // namespace reelwick
