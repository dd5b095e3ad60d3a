// The handler box's one read and one write: both name forms, what a walk
// takes from a short box, and what the reader refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/movie/HandlerBox.h"
#include "media/write/BoxBuilder.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

// These tests hold the handler box's reader and writer to byte layouts built by hand, so a mistake
// the two share cannot cancel itself out. The payloads start from a fixed part of six 32-bit
// words, 24 bytes, with the name after it. One test reads whole and cut payloads, the next
// compares the writer's bytes with a table and then reads them back, and the last takes the two
// types alone from a shortened box.
std::vector<std::uint8_t> Fixed(std::uint32_t component, std::uint32_t subtype, std::uint32_t manufacturer) {
  return Cat({U32(0), U32(component), U32(subtype), U32(manufacturer), U32(0), U32(0)});
}

// Supplies the count bytes and terminators around a name, which have to be spelled out because
// Text adds neither.
std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> bytes) { return bytes; }

// The cases take the first name byte as a count only when the component type is nonzero and the
// byte equals the number of bytes after it. Otherwise the name is text up to a zero or the end of
// the box: "Core", 0, 'x' starts with 67 but has five bytes after it, so it reads as "Core".
TEST(HandlerBox, ReadsBothNameFormsAndRefusesACutBox) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> payload;
    Result result;
    // Not compared for a refused payload, so those cases leave it empty.
    HandlerFields fields;
  };
  const std::uint32_t mhlr = FourCC("mhlr");
  const std::uint32_t vide = FourCC("vide");
  const std::uint32_t appl = FourCC("appl");
  const Case cases[] = {
      {"QuickTime: counted name", Cat({Fixed(mhlr, vide, appl), Bytes({5}), Text("Video")}), err::kNone,
       {mhlr, vide, appl, "Video"}},
      {"MPEG-4: zero-terminated name", Cat({Fixed(0, vide, 0), Text("VideoHandler"), Bytes({0})}), err::kNone,
       {0, vide, 0, "VideoHandler"}},
      // Without a component type a first byte that happens to count the
      // rest is still text.
      {"MPEG-4 name starting with its own length", Cat({Fixed(0, vide, 0), Bytes({3}), Text("abc")}), err::kNone,
       {0, vide, 0, "\x03" "abc"}},
      // A count that does not match the bytes after it is no count.
      {"QuickTime: length byte off by one", Cat({Fixed(mhlr, vide, appl), Bytes({4}), Text("Video")}), err::kNone,
       {mhlr, vide, appl, "\x04Video"}},
      {"QuickTime: zero-terminated name", Cat({Fixed(mhlr, vide, appl), Text("Core"), Bytes({0, 'x'})}), err::kNone,
       {mhlr, vide, appl, "Core"}},
      {"no name", Fixed(FourCC("dhlr"), FourCC("alis"), appl), err::kNone, {FourCC("dhlr"), FourCC("alis"), appl, ""}},
      {"cut in the reserved words", Cat({U32(0), U32(mhlr), U32(vide), U32(appl), U32(0)}), err::kInvalidMedia, {}},
      {"empty", {}, err::kInvalidMedia, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled beforehand so that a successful read has to replace every field, even with an empty
    // name, and a refused one can be seen to leave the name alone.
    HandlerFields got{1, 2, 3, "untouched"};
    ASSERT_EQ(ReadHandlerBox(c.payload, got), c.result);
    if (c.result != err::kNone) {
      EXPECT_EQ(got.name, "untouched");
      continue;
    }
    EXPECT_EQ(got.componentType, c.fields.componentType);
    EXPECT_EQ(got.subtype, c.fields.subtype);
    EXPECT_EQ(got.manufacturer, c.fields.manufacturer);
    EXPECT_EQ(got.name, c.fields.name);
  }
}

TEST(HandlerBox, WritesEachFormAsItReadsBack) {
  struct Case {
    const char* name;
    bool mp4;
    HandlerFields fields;
    std::vector<std::uint8_t> payload;  // what follows the box header
    // Differs from the fields written where the form loses something: MPEG-4 zeroes two of them,
    // and either form cuts the name to 255 bytes.
    HandlerFields read;
  };
  const std::uint32_t mhlr = FourCC("mhlr");
  const std::uint32_t soun = FourCC("soun");
  const std::uint32_t appl = FourCC("appl");
  const std::string longName(300, 'n');
  const Case cases[] = {
      {"QuickTime", false, {mhlr, soun, appl, "Sound"}, Cat({Fixed(mhlr, soun, appl), Bytes({5}), Text("Sound")}),
       {mhlr, soun, appl, "Sound"}},
      // MPEG-4 handlers state no component type nor manufacturer.
      {"MPEG-4", true, {mhlr, soun, appl, "Sound"}, Cat({Fixed(0, soun, 0), Text("Sound"), Bytes({0})}),
       {0, soun, 0, "Sound"}},
      {"QuickTime, no name", false, {FourCC("dhlr"), FourCC("alis"), appl, ""},
       Cat({Fixed(FourCC("dhlr"), FourCC("alis"), appl), Bytes({0})}), {FourCC("dhlr"), FourCC("alis"), appl, ""}},
      {"QuickTime, name past a length byte's reach", false, {mhlr, soun, appl, longName},
       Cat({Fixed(mhlr, soun, appl), Bytes({255}), Text(longName.substr(0, 255).c_str())}),
       {mhlr, soun, appl, longName.substr(0, 255)}},
      {"MPEG-4, long name cut alike", true, {mhlr, soun, appl, longName},
       Cat({Fixed(0, soun, 0), Text(longName.substr(0, 255).c_str()), Bytes({0})}), {0, soun, 0, longName.substr(0, 255)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxBuilder b;
    WriteHandlerBox(b, c.fields, c.mp4);
    const std::vector<std::uint8_t>& bytes = b.Data();
    // Must hold before the slices below, which need at least the 8 header bytes.
    ASSERT_EQ(bytes.size(), 8 + c.payload.size());
    // The size counts the header too: QuickTime "Sound" is 24 + 1 + 5 = 30 bytes of payload in a
    // box of 38.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8),
              Cat({U32(static_cast<std::uint32_t>(bytes.size())), U32(FourCC("hdlr"))}));
    const std::vector<std::uint8_t> payload(bytes.begin() + 8, bytes.end());
    EXPECT_EQ(payload, c.payload);
    HandlerFields read;
    ASSERT_EQ(ReadHandlerBox(payload, read), err::kNone);
    EXPECT_EQ(read.componentType, c.read.componentType);
    EXPECT_EQ(read.subtype, c.read.subtype);
    EXPECT_EQ(read.manufacturer, c.read.manufacturer);
    EXPECT_EQ(read.name, c.read.name);
  }
}

// What walks that only need the media's kind take: the types from the
// first twelve bytes, nothing from a box shorter than that.
TEST(HandlerBox, TypesAloneNeedOnlyTheirOwnBytes) {
  std::uint32_t component = 7, subtype = 7;
  const std::vector<std::uint8_t> twelve = Cat({U32(0), U32(FourCC("mhlr")), U32(FourCC("tmcd"))});
  ASSERT_TRUE(ReadHandlerTypes(twelve, component, subtype));
  EXPECT_EQ(component, FourCC("mhlr"));
  EXPECT_EQ(subtype, FourCC("tmcd"));
  component = subtype = 7;
  // One byte short cuts only the subtype. The component type is still whole, yet neither output
  // may change.
  const std::vector<std::uint8_t> eleven(twelve.begin(), twelve.end() - 1);
  EXPECT_FALSE(ReadHandlerTypes(eleven, component, subtype));
  EXPECT_EQ(component, 7u);
  EXPECT_EQ(subtype, 7u);
}

}  // namespace
}  // namespace media::test
