/*
 * Exercises the codec list selector in process against the reference host and checks the table it
 * hands back, entry by entry. The fixture starts QuickTime before each test, Take runs the
 * selector and copies its block into comparable entries, and Listed reads the toolbox's own list
 * as the expected starting point. Tests shape the outcome through state held outside the fixture:
 * registered codec components, a forced list failure, the localizer table and the application
 * type. That state has to be set before Take is called, and TearDown resets the first three.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/ReferenceHost.h"
#include "media/components/ComponentRegistry.h"
#include "platform/quillon/Localizer.h"
#include "platform/quillon/Utf.h"
#include "plugin/hostsdk/FourCC.h"
#include "plugin/hostsdk/FrameRecords.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/quicktime/Components.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/video/CodecList.h"
#include "tests/frames/FrameTestSupport.h"

namespace reelwick {
namespace {

using frametest::AppTypeScope;

constexpr const char16_t* kTenBit = u"Uncompressed YUV 10 bit 4:2:2";
constexpr const char16_t* kEightBit = u"Uncompressed YUV 8 bit 4:2:2";

// The defaulted comparison covers both fields, so comparing two vectors of entries checks order,
// codec and name at once.
struct Entry {
  std::uint32_t codec;
  std::u16string name;
  bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a mismatch. The name is
// converted because a narrow stream has no inserter for UTF-16 strings.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << QTFourCCText(e.codec) << " \"" << quillon::utility::UTF16to8(e.name) << "\"";
}

class CodecListTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartQuickTime()); }
  // Runs even when an ASSERT ends a test early, so a forced failure or a changed name cannot reach
  // the next test.
  void TearDown() override {
    media::testing::ResetComponents();
    media::testing::SetCodecListFailure(false);
    quillon::config::Localizer::Get().ClearTable();
    StopQuickTime();
  }

  // The table the selector hands over, read back entry by entry (as many
  // as `count`), and the block returned to the host.
  static std::vector<Entry> Take(std::size_t count) {
    host::CodecListRecord record{nullptr};
    EXPECT_EQ(SelGetCodecList(refhost::ReferenceHost::Instance().Context(), nullptr, &record), rc::kSuccess);
    std::vector<Entry> out;
    // Without a table the result is empty, which makes the caller's comparison fail instead of
    // reading through null.
    if (record.entries == nullptr) return out;
    // The block holds exactly the entries, nothing appended beyond them.
    EXPECT_EQ(refhost::ReferenceHost::Instance().PointerSize(record.entries),
              static_cast<std::int32_t>(count * sizeof(host::CodecListEntry)));
    for (std::size_t i = 0; i < count; ++i) {
      const host::CodecListEntry& entry = record.entries[i];
      std::size_t length = 0;
      while (length < 256 && entry.name[length] != 0) ++length;
      EXPECT_LT(length, 256u) << "every name is terminated inside its field";
      out.push_back({entry.codec, std::u16string(entry.name, length)});
    }
    // The names were copied into strings above, so nothing in the result points into the block by
    // now.
    refhost::ReferenceHost::DisposePtr(record.entries);
    return out;
  }

  // What the toolbox lists, with the type names as UTF-16.
  static std::vector<Entry> Listed() {
    qt::CodecNameSpecListPtr list = nullptr;
    EXPECT_EQ(qt::GetCodecNameList(&list, 1), qt::noErr);
    std::vector<Entry> out;
    for (std::int16_t i = 0; i < list->count; ++i) {
      const auto& spec = list->list[static_cast<std::size_t>(i)];
      // A Pascal string: byte 0 holds the length and the text starts at byte 1. A length byte of 5
      // takes bytes 1 to 5, with no terminator needed.
      const std::string name(reinterpret_cast<const char*>(spec.typeName + 1), spec.typeName[0]);
      out.push_back({spec.cType, quillon::utility::UTF8to16(name)});
    }
    qt::DisposeCodecNameList(list);
    return out;
  }

  static void Install(const char* codec, std::uint32_t vendor, const char* name) {
    media::testing::CodecComponent component;
    // Five zeroed bytes with four copied in keep the code terminated. The copy always reads four
    // bytes, so a codec must have at least four characters.
    char text[5] = {};
    std::memcpy(text, codec, 4);
    component.codec = QTFourCC(text);
    component.vendor = vendor;
    component.name = name;
    media::testing::InstallCodecComponent(component);
  }
};

TEST_F(CodecListTest, EngineCodecsKeepTheirNamesButTheUncompressedOnes) {
  // The editor type would also call for a UYVY entry, as the next test shows; with the encoder
  // type the list keeps its length.
  AppTypeScope app(VLT::ApplicationType::Encoder);
  std::vector<Entry> want = Listed();
  ASSERT_GT(want.size(), 10u);
  for (Entry& e : want) {
    if (e.codec == QTFourCC("v210")) e.name = kTenBit;
    if (e.codec == QTFourCC("2vuy")) e.name = kEightBit;
  }
  EXPECT_EQ(Take(want.size()), want);
}

TEST_F(CodecListTest, AppendsWhatIsMissingInOrderAndRenamesOnlyTheLastOfTwins) {
  struct Case {
    const char* name;
    VLT::ApplicationType app;
    std::vector<std::pair<const char*, std::uint32_t>> installed;  // codec, vendor
    std::vector<Entry> want;
  };
  const auto editor = VLT::ApplicationType::Editor;
  const auto encoder = VLT::ApplicationType::Encoder;
  const std::uint32_t appl = QTFourCC("appl");
  const std::uint32_t other = QTFourCC("BMAG");
  // In "v210 twice" three components give four entries: the first v210 keeps "Test codec", the
  // last takes the 10 bit name, and the absent 2vuy is appended. In the last case UYVY keeps its
  // installed name although an appended one would get the 8 bit name.
  const Case cases[] = {
      {"nothing installed, editor", editor, {},
       {{QTFourCC("v210"), kTenBit}, {QTFourCC("2vuy"), kEightBit}, {QTFourCC("UYVY"), kEightBit}}},
      {"nothing installed, encoder", encoder, {}, {{QTFourCC("v210"), kTenBit}, {QTFourCC("2vuy"), kEightBit}}},
      {"v210 twice", encoder, {{"v210", appl}, {"avc1", appl}, {"v210", other}},
       {{QTFourCC("v210"), u"Test codec"}, {QTFourCC("avc1"), u"Test codec"}, {QTFourCC("v210"), kTenBit},
        {QTFourCC("2vuy"), kEightBit}}},
      {"UYVY present, editor", editor, {{"UYVY", appl}, {"2vuy", appl}},
       {{QTFourCC("UYVY"), u"Test codec"}, {QTFourCC("2vuy"), kEightBit}, {QTFourCC("v210"), kTenBit}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppTypeScope app(c.app);
    // Starting from an empty registry makes the case's own components the whole list.
    media::testing::RemoveCodecComponents();
    for (const auto& [codec, vendor] : c.installed) Install(codec, vendor, "Test codec");
    EXPECT_EQ(Take(c.want.size()), c.want);
    media::testing::ResetComponents();
  }
}

TEST_F(CodecListTest, NamesComeFromTheLocalizerAndLongOnesAreCut) {
  AppTypeScope app(VLT::ApplicationType::Encoder);
  media::testing::RemoveCodecComponents();
  // 254 units, then a surrogate pair that does not fit whole.
  std::u16string longName(254, u'x');
  // The emoji takes two UTF-16 units, at indexes 254 and 255. Keeping only its first half would
  // leave a lone surrogate, so the expected cut is at 254 units.
  longName += u"\U0001F600tail";
  quillon::config::Localizer::Get().SetEntry("$$$/Stratavue/Importers/Reelwick/Uncompressed_YUV_10_bit_4_2_2",
                                            longName);
  quillon::config::Localizer::Get().SetEntry("$$$/Stratavue/Importers/Reelwick/Uncompressed_YUV_8_bit_4_2_2",
                                            u"Non compressé 8 bits");
  // With no components registered, both entries are appended ones, v210 first and 2vuy second.
  const std::vector<Entry> got = Take(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, std::u16string(254, u'x'));
  EXPECT_EQ(got[1].name, u"Non compressé 8 bits");
}

TEST_F(CodecListTest, FailuresWriteNothing) {
  media::testing::SetCodecListFailure(true);
  // A marker address that is only compared, never dereferenced. Unlike null, it also reveals a
  // selector that clears the field on failure.
  host::CodecListRecord record{reinterpret_cast<host::CodecListEntry*>(0x1234)};
  // Counted before both failing calls and compared after them, so a block leaked by either one
  // shows.
  const std::size_t pointers = refhost::ReferenceHost::Instance().LivePointers();
  EXPECT_EQ(SelGetCodecList(refhost::ReferenceHost::Instance().Context(), nullptr, &record), rc::kUnsupported);
  EXPECT_EQ(record.entries, reinterpret_cast<host::CodecListEntry*>(0x1234));
  // Both failures return the same code, so with this one still on, the second call could pass
  // without reaching the allocation.
  media::testing::SetCodecListFailure(false);

  // A host whose allocation fails.
  host::MemoryServices memory{};
  memory.newPtr = [](std::int32_t) -> void* { return nullptr; };
  host::ServiceTables services{};
  services.memory = &memory;
  host::HostContext context{};
  context.services = &services;
  EXPECT_EQ(SelGetCodecList(&context, nullptr, &record), rc::kUnsupported);
  EXPECT_EQ(record.entries, reinterpret_cast<host::CodecListEntry*>(0x1234));
  EXPECT_EQ(refhost::ReferenceHost::Instance().LivePointers(), pointers);
}

}  // namespace
}  // namespace reelwick
