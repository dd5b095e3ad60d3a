/*
 * Checks how host pixel formats map to renderer codes and codecs, and which formats a movie offers
 * the host. The table lookups and ChooseNativeFormat are called directly, while the last two tests
 * go through SelGetIndPixelFormat, one index at a time, on a Reelwick object whose fields are
 * filled by hand instead of from an opened movie. Formats are built with HostFourCC and codecs
 * with QTFourCC; the two orders are not interchangeable, and the tables must treat one given for
 * the other as unknown.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pixmill/Pixmill.h"
#include "platform/vlt/Application.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/video/PixelFormats.h"
#include "tests/frames/FrameTestSupport.h"

namespace reelwick {
namespace {

using frametest::AppTypeScope;
using frametest::FormatName;

TEST(PixelFormatTables, EveryHostFormatMapsToItsRendererCodeAndCodec) {
  struct Row {
    const char* format;
    std::int32_t code;
    const char* codec;  // null: none
  };
  // Negative codes are valid answers here, so only 0 can stand for an unknown format. Paired rows
  // differ by a fixed step: uyvy 17 and uyv7 529, like v210 81 and v211 593, are 512 apart, and
  // bgra 4 and BGra 260 are 256 apart.
  const Row rows[] = {
      {"bgra", 4, nullptr},          {"Bgra", -7, nullptr},         {"BGra", 260, nullptr},
      {"argb", 4100, nullptr},       {"Argb", -2, nullptr},         {"ARgb", 4356, nullptr},
      {"vuya", 5, nullptr},          {"Vuya", -3, nullptr},         {"VUya", 261, nullptr},
      {"uyvy", 17, "2vuy"},          {"uyv7", 529, "2vuy"},         {"v210", 81, "v210"},
      {"v211", 593, "v210"},         {"yv12", 0x0A000031, nullptr}, {"yvi2", 0x09000031, nullptr},
      {"yv17", 0x0A000231, nullptr}, {"yvi7", 0x09000231, nullptr}, {"dvn2", 0x01000021, "dvc "},
      {"dvp2", 0x02000021, "dvcp"},  {"dvn5", 0x07000021, "dv5n"},  {"dvp5", 0x08000021, "dv5p"},
      {"dvn1", 0x05000221, "dvh6"},  {"dvp1", 0x06000221, "dvh5"},  {"dvn7", 0x03000221, "dvhp"},
      {"dvp7", 0x04000221, "dvhq"},
  };
  for (const Row& row : rows) {
    // Five zeroed bytes with four copied in keep a terminator, the same shape as a four-character
    // literal.
    char text[5] = {};
    std::memcpy(text, row.format, 4);
    const std::uint32_t format = HostFourCC(text);
    // The value's bytes in memory spell the name.
    EXPECT_EQ(std::memcmp(&format, row.format, 4), 0) << row.format;
    EXPECT_EQ(RendererFormatCode(format), row.code) << row.format;
    if (row.codec == nullptr) {
      // This answer covers known formats without a codec as well as unknown ones, so it cannot be
      // used to tell whether a format exists.
      EXPECT_EQ(CodecForPixelFormat(format), kNoCodecForFormat) << row.format;
    } else {
      char codec[5] = {};
      std::memcpy(codec, row.codec, 4);
      EXPECT_EQ(CodecForPixelFormat(format), QTFourCC(codec)) << row.format;
    }
    // dvn1 and dvn7 share the low part 0x221 of their renderer codes, so that part alone does not
    // identify the 720-line pair.
    EXPECT_EQ(IsDV7Format(format), std::string(row.format) == "dvn7" || std::string(row.format) == "dvp7");
  }
  // Unknown formats, and QuickTime-order codes mistaken for host ones.
  for (std::uint32_t unknown : {0u, HostFourCC("xxxx"), QTFourCC("uyvy"), QTFourCC("2vuy"), QTFourCC("dvn2")}) {
    EXPECT_EQ(RendererFormatCode(unknown), 0);
    EXPECT_EQ(CodecForPixelFormat(unknown), kNoCodecForFormat);
  }
}

TEST(ChooseNativeFormat, ByCodecHeightAndLineSystem) {
  struct Case {
    const char* codec;
    std::int32_t height;
    bool dv525;
    bool allowNative;
    std::int32_t deepStatus;
    VLT::ApplicationType app;
    const char* want;
  };
  const auto editor = VLT::ApplicationType::Editor;
  const auto encoder = VLT::ApplicationType::Encoder;
  // The codec is matched first. For 2vuy and v210 the height then picks the variant: 576 still
  // gives uyvy, 577 gives uyv7. For DV the line system picks between the n and p names, even
  // against the codec: dvhp with dv525 false gives dvp7. What has no native format falls back to
  // bgra at deep status 0 and to Bgra at 1 or 2.
  const Case cases[] = {
      {"2vuy", 576, true, true, 0, encoder, "uyvy"},  {"2vuy", 577, true, true, 0, encoder, "uyv7"},
      {"2vuy", 1080, true, true, 0, encoder, "uyv7"}, {"v210", 486, true, true, 1, encoder, "v210"},
      {"v210", 720, true, true, 1, encoder, "v211"},  {"dvc ", 480, true, true, 0, encoder, "dvn2"},
      {"dvcp", 576, false, true, 0, encoder, "dvp2"}, {"dvpp", 576, false, true, 0, encoder, "dvp2"},
      {"dv5n", 480, true, true, 0, encoder, "dvn5"},  {"dv5p", 576, false, true, 0, encoder, "dvp5"},
      {"dvh6", 1080, true, true, 0, encoder, "dvn1"}, {"dvh5", 1080, false, true, 0, encoder, "dvp1"},
      {"dvhq", 720, false, true, 0, encoder, "dvp7"}, {"dvhp", 720, true, true, 0, encoder, "dvn7"},
      {"dvhp", 720, false, true, 0, encoder, "dvp7"},
      // No host format of their own.
      {"dv1n", 1080, true, true, 0, encoder, "bgra"}, {"dv1p", 1080, false, true, 2, encoder, "Bgra"},
      // Native codecs when the host may not take stored samples.
      {"dvc ", 480, true, false, 0, encoder, "bgra"}, {"v210", 486, true, false, 1, encoder, "Bgra"},
      // Everything else: deep-capable or not.
      {"avc1", 1080, true, true, 0, encoder, "bgra"}, {"apch", 1080, true, true, 1, encoder, "Bgra"},
      // 'UYVY' is the editing host's name for '2vuy' bytes.
      {"UYVY", 486, true, true, 0, editor, "uyvy"},   {"UYVY", 486, true, true, 0, encoder, "bgra"},
  };
  for (const Case& c : cases) {
    AppTypeScope app(c.app);
    Reelwick object;
    // Codec, height and line system travel as arguments, so the deep status is the one field of
    // the object this test has to fill.
    object.depthKey.status = c.deepStatus;
    char codec[5] = {};
    std::memcpy(codec, c.codec, 4);
    EXPECT_EQ(FormatName(ChooseNativeFormat(object, c.allowNative, QTFourCC(codec), c.height, c.dv525)), c.want)
        << c.codec << " " << c.height;
  }
}

// Every format offered for a described file, in order, until 301.
std::vector<std::string> OfferedFormats(Reelwick& object) {
  std::vector<std::string> offered;
  // The bound keeps the loop finite should the end never be reported. A list of two succeeds at 0
  // and 1 and stops at 2.
  for (std::int32_t index = 0; index < 8; ++index) {
    host::PixelFormatRecord record{};
    record.object = &object;
    record.pixelFormat = 0xDEADBEEF;
    const std::int32_t result = SelGetIndPixelFormat(&object, index, &record);
    if (result == rc::kEndOfList) {
      EXPECT_EQ(record.pixelFormat, 0xDEADBEEFu) << "nothing is written past the end";
      break;
    }
    // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_EQ(result, rc::kSuccess);
    offered.push_back(FormatName(record.pixelFormat));
  }
  return offered;
}

TEST(SelGetIndPixelFormat, OffersTheListsOfEachKindOfMovie) {
  using List = std::vector<std::string>;
  struct Case {
    const char* name;
    const char* codec;
    std::int32_t height;
    bool dv525;
    std::int32_t deepStatus;
    bool preferBGRA, forceBGRA, legacy;
    VLT::ApplicationType app;
    List want;
  };
  const auto editor = VLT::ApplicationType::Editor;
  const auto encoder = VLT::ApplicationType::Encoder;
  // A native format is offered alone, and Bgra is followed by bgra only for deep movies without
  // one. DV100 is the exception: deep or not, it gets a single entry. preferBGRA and forceBGRA
  // reduce the list to bgra, while legacy only drops the native format, so a deep v210 movie still
  // offers Bgra first.
  const Case cases[] = {
      {"native DV", "dvc ", 480, true, 0, false, false, false, encoder, {"dvn2"}},
      {"DVCPRO HD 720p60", "dvhp", 720, true, 0, false, false, false, encoder, {"dvn7"}},
      {"DVCPRO HD 720p, 625-line frames", "dvhp", 720, false, 0, false, false, false, encoder, {"dvp7"}},
      {"SD 2vuy", "2vuy", 576, true, 0, false, false, false, encoder, {"uyvy"}},
      {"HD 2vuy", "2vuy", 1080, true, 0, false, false, false, encoder, {"uyv7"}},
      {"SD v210, deep", "v210", 486, true, 1, false, false, false, encoder, {"v210"}},
      {"HD v210", "v210", 720, true, 1, false, false, false, encoder, {"v211"}},
      {"DV100", "dv1n", 1080, true, 0, false, false, false, encoder, {"bgra"}},
      {"DV100, deep", "dv1p", 1080, false, 1, false, false, false, encoder, {"Bgra"}},
      {"deep non-native", "apch", 1080, true, 2, false, false, false, encoder, {"Bgra", "bgra"}},
      {"plain", "avc1", 1080, true, 0, false, false, false, encoder, {"bgra"}},
      {"prefer BGRA, deep", "apch", 1080, true, 1, true, false, false, encoder, {"bgra"}},
      {"forced BGRA, native", "dvc ", 480, true, 0, false, true, false, encoder, {"bgra"}},
      {"legacy native", "dvc ", 480, true, 0, false, false, true, encoder, {"bgra"}},
      {"legacy native, deep", "v210", 486, true, 1, false, false, true, encoder, {"Bgra", "bgra"}},
      {"UYVY in the editor", "UYVY", 486, true, 0, false, false, false, editor, {"uyvy"}},
      {"UYVY elsewhere", "UYVY", 486, true, 0, false, false, false, encoder, {"bgra"}},
      {"UYVY elsewhere, deep", "UYVY", 486, true, 2, false, false, false, encoder, {"Bgra", "bgra"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppTypeScope app(c.app);
    Reelwick object;
    char codec[5] = {};
    std::memcpy(codec, c.codec, 4);
    object.depthKey.codec = static_cast<std::int32_t>(QTFourCC(codec));
    object.depthKey.status = c.deepStatus;
    object.height = c.height;
    object.dv525 = c.dv525;
    object.preferBGRA = c.preferBGRA;
    object.forceBGRA = c.forceBGRA;
    object.legacyCodecsAndGamma = c.legacy;
    // Compares order as well as content, since the host sees the formats by rising index.
    EXPECT_EQ(OfferedFormats(object), c.want);
  }
}

TEST(SelGetIndPixelFormat, NegativeAndLargeIndicesAreOutsideTheList) {
  Reelwick object;
  object.depthKey.codec = static_cast<std::int32_t>(QTFourCC("apch"));
  object.depthKey.status = 1;
  // This movie offers two formats, so 2 is the first index past the end. The lowest 32-bit value
  // is written as a subtraction because 2147483648 does not fit an int, and a wider element would
  // break the type deduction of the braced list.
  for (std::int32_t index : {-1, -2147483647 - 1, 2, 1000}) {
    host::PixelFormatRecord record{&object, 7};
    EXPECT_EQ(SelGetIndPixelFormat(&object, index, &record), rc::kEndOfList) << index;
    EXPECT_EQ(record.pixelFormat, 7u);
  }
}

}  // namespace
}  // namespace reelwick
