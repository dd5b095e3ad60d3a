// The component manager calls over the engine's registry: searches with
// flags and mask, opening and closing, versions, descriptions, public
// resources, the codec name list and codec information.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/components/ComponentRegistry.h"
#include "plugin/quicktime/Components.h"

namespace {

using namespace reelwick;
using media::FourCC;

// Packs the first four characters into one number, first character highest, so "v210" becomes
// 0x76323130. The text must hold at least four characters, which is why short codes are padded
// with a space, as in "dvc ".
std::uint32_t Code(const char* text) {
  // Going through unsigned char keeps a character of 0x80 or above from being sign-extended and
  // setting all the higher bits.
  return (std::uint32_t{static_cast<unsigned char>(text[0])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(text[1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(text[2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(text[3])};
}

class ComponentRegistryTest : public ::testing::Test {
 protected:
  // The registry is shared by the whole process and most tests here empty or refill it. Resetting
  // in TearDown also covers a test that an ASSERT ends early, so the next one starts with the
  // engine's codecs again.
  void TearDown() override { media::testing::ResetComponents(); }

  static qt::ComponentDescription Looking(qt::OSType type, qt::OSType subType = 0,
                                          qt::OSType maker = 0, std::uint32_t flags = 0,
                                          std::uint32_t mask = 0) {
    // The values must follow the field order of ComponentDescription. A type, subtype or maker
    // left at 0 matches anything, and flags count only in the bits that the mask sets.
    return {type, subType, maker, flags, mask};
  }

  // Collects all matches by handing each found component back as the place to continue from; 0
  // starts the walk and 0 ends it. The result keeps the registry's search order, which some tests
  // compare exactly.
  static std::vector<qt::Component> All(const qt::ComponentDescription& looking) {
    std::vector<qt::Component> found;
    for (qt::Component c = qt::FindNextComponent(0, &looking); c != 0;
         c = qt::FindNextComponent(c, &looking)) {
      found.push_back(c);
      if (found.size() > 10000) break;  // a walk that never ends is a fault
    }
    return found;
  }

  static std::vector<std::uint32_t> Cpix(qt::Component component) {
    std::vector<std::uint8_t> bytes;
    // A component without the resource gives an empty list, the same as an empty resource would,
    // so callers that need formats check for emptiness themselves.
    if (qt::GetComponentPublicResource(component, FourCC("cpix"), 1, &bytes) != qt::noErr) return {};
    std::vector<std::uint32_t> formats;
    // Only whole groups of four bytes are read: 12 bytes give three formats, and a trailing
    // partial group would be dropped instead of read past the end.
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      formats.push_back((std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                        (std::uint32_t{bytes[i + 2]} << 8) | bytes[i + 3]);
    }
    return formats;
  }
};

TEST_F(ComponentRegistryTest, GraphicsExportersStayForTheStartUpCheck) {
  // Start-up looks for any 'grex' with flags 0 under mask 1.
  const auto looking = Looking(FourCC("grex"), 0, 0, 0, 1);
  EXPECT_NE(qt::FindNextComponent(0, &looking), 0u);
  // With a mask of 0 the flags are ignored, so this counts the exporters whatever their flags are.
  EXPECT_EQ(All(Looking(FourCC("grex"))).size(), 3u);
}

TEST_F(ComponentRegistryTest, EngineCodecsCarryDescriptionVersionNameAndPixelFormats) {
  struct Case {
    const char* codec;
    // Whether the component's 'cpix' list must contain 'b64a'; the test checks both directions, so
    // a shallow codec that lists it fails too.
    bool deep;
  };
  // The codecs every install of the engine has: libavcodec decodes all of
  // them. Deep ones can produce more than 8 bits per component ('avc1'
  // holds High 10 and the 4:2:2 profiles as well as 8-bit streams).
  const Case cases[] = {{"dvc ", false}, {"dvcp", false}, {"dvpp", false}, {"dv5n", false},
                        {"dvh5", false}, {"dvh6", false}, {"2vuy", false}, {"v210", true},
                        {"raw ", false}, {"apch", true},  {"apcn", true},  {"apcs", true},
                        {"apco", true},  {"ap4h", true},  {"avc1", true},  {"mp4v", false},
                        {"jpeg", false}, {"mjpa", false}, {"mjpb", false}, {"png ", false},
                        {"r210", true},  {"R10k", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codec);
    // Flags 0 under the cmpIsMissing mask demands that the bit be clear, so a registered but
    // missing component cannot satisfy the search.
    const auto looking = Looking(qt::decompressorComponentType, Code(c.codec), 0, 0, qt::cmpIsMissing);
    const qt::Component component = qt::FindNextComponent(0, &looking);
    ASSERT_NE(component, 0u);
    qt::ComponentDescription description;
    std::string name;
    std::string info;
    ASSERT_EQ(qt::GetComponentInfo(component, &description, &name, &info), qt::noErr);
    EXPECT_EQ(description.componentType, qt::decompressorComponentType);
    EXPECT_EQ(description.componentSubType, looking.componentSubType);
    EXPECT_EQ(description.componentManufacturer, FourCC("appl"));
    EXPECT_EQ(description.componentFlags & qt::cmpIsMissing, 0u);
    EXPECT_FALSE(name.empty());
    const auto formats = Cpix(component);
    ASSERT_FALSE(formats.empty());
    const bool listsDeep = std::find(formats.begin(), formats.end(), FourCC("b64a")) != formats.end();
    EXPECT_EQ(listsDeep, c.deep);

    qt::ComponentInstance instance = 0;
    ASSERT_EQ(qt::OpenComponent(component, &instance), qt::noErr);
    const std::int32_t version = qt::GetComponentVersion(instance);
    EXPECT_GT(version, 0);
    // Versions stay inside the range a rule file's '*' covers.
    EXPECT_LE(version, 0x00FFFFFF);
    EXPECT_EQ(qt::CloseComponent(instance), qt::noErr);
  }
  // Each pass opened one instance and closed it, so a count above 0 means that a close did not
  // release its instance.
  EXPECT_EQ(media::ComponentRegistry::Instance().OpenInstanceCount(), 0u);
}

TEST_F(ComponentRegistryTest, MissingFlagIsHonouredOnlyUnderTheMask) {
  // The engine's own 'v210' decompressor would otherwise turn up in the searches below and break
  // the exact lists.
  media::testing::RemoveCodecComponents();
  media::testing::CodecComponent missing;
  missing.codec = FourCC("v210");
  missing.vendor = FourCC("BMAG");
  missing.missing = true;
  const auto missingId = media::testing::InstallCodecComponent(missing);
  // The copy keeps the codec type, so the two components differ only in their maker and in the
  // missing flag.
  media::testing::CodecComponent present = missing;
  present.missing = false;
  present.vendor = FourCC("AJAv");
  const auto presentId = media::testing::InstallCodecComponent(present);

  struct Case {
    std::uint32_t flags, mask;
    // Listed in the order of installation, because the vectors are compared element by element.
    std::vector<qt::Component> expected;
  };
  const Case cases[] = {
      {0, 0, {missingId, presentId}},
      {0, qt::cmpIsMissing, {presentId}},
      {qt::cmpIsMissing, qt::cmpIsMissing, {missingId}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // With mask 0 both components match. Once the mask names cmpIsMissing, flags of 0 select only
    // the present one and the set flag selects only the missing one.
    EXPECT_EQ(All(Looking(qt::decompressorComponentType, FourCC("v210"), 0, c.flags, c.mask)),
              c.expected);
  }
  // A manufacturer narrows the search.
  EXPECT_EQ(All(Looking(qt::decompressorComponentType, 0, FourCC("BMAG"))),
            std::vector<qt::Component>{missingId});
  // A missing component does not open.
  qt::ComponentInstance instance = 99;
  EXPECT_EQ(qt::OpenComponent(missingId, &instance), qt::badComponentInstance);
  // The variable started at 99, so reading 0 here proves that the failed open wrote to it and did
  // not just leave it alone.
  EXPECT_EQ(instance, 0u);
}

TEST_F(ComponentRegistryTest, InstancesOpenCloseAndDescribeTheirComponent) {
  media::testing::RemoveCodecComponents();
  media::testing::CodecComponent closed;
  closed.codec = FourCC("v210");
  closed.vendor = FourCC("BMAG");
  // This component is installed first for 'v210' but refuses to open, so the default search
  // further down has to pass over it to reach the second one.
  closed.opens = false;
  closed.version = 0x00020002;
  const auto closedId = media::testing::InstallCodecComponent(closed);
  media::testing::CodecComponent opens = closed;
  opens.vendor = FourCC("KeyG");
  opens.opens = true;
  opens.version = 0x00030107;
  const auto opensId = media::testing::InstallCodecComponent(opens);

  qt::ComponentInstance instance = 0;
  EXPECT_EQ(qt::OpenComponent(closedId, &instance), qt::badComponentInstance);
  EXPECT_EQ(qt::OpenComponent(0, &instance), qt::badComponentInstance);
  EXPECT_EQ(qt::OpenComponent(opensId, nullptr), qt::paramErr);

  // The default decompressor is the first one that opens.
  const qt::ComponentInstance byDefault =
      qt::OpenDefaultComponent(qt::decompressorComponentType, FourCC("v210"));
  ASSERT_NE(byDefault, 0u);
  qt::ComponentDescription description;
  // GetComponentInfo takes an open instance here, where an earlier test gives it a component found
  // by search. The maker 'KeyG' shows that the instance belongs to the second component.
  ASSERT_EQ(qt::GetComponentInfo(byDefault, &description), qt::noErr);
  EXPECT_EQ(description.componentManufacturer, FourCC("KeyG"));
  EXPECT_EQ(qt::GetComponentVersion(byDefault), 0x00030107);
  // A component that is not an open instance has no version to give.
  EXPECT_EQ(qt::GetComponentVersion(opensId), qt::badComponentInstance);
  EXPECT_EQ(qt::CloseComponent(byDefault), qt::noErr);
  // Closing ends the instance's life: a second close, a version query and a description query on
  // the old value are all refused.
  EXPECT_EQ(qt::CloseComponent(byDefault), qt::badComponentInstance);
  EXPECT_EQ(qt::GetComponentVersion(byDefault), qt::badComponentInstance);
  EXPECT_EQ(qt::GetComponentInfo(byDefault, &description), qt::badComponentInstance);
  // The engine's codecs were removed and only 'v210' was installed, so nothing matches; the call
  // reports that as instance 0, not as an error code.
  EXPECT_EQ(qt::OpenDefaultComponent(qt::decompressorComponentType, FourCC("apch")), 0u);
  EXPECT_EQ(media::ComponentRegistry::Instance().OpenInstanceCount(), 0u);
}

TEST_F(ComponentRegistryTest, PublicResourceIsTheStoredPixelFormatList) {
  media::testing::RemoveCodecComponents();
  media::testing::CodecComponent with;
  with.codec = FourCC("r210");
  with.cpix = {FourCC("b64a"), FourCC("BGRA"), 0x20};
  const auto withId = media::testing::InstallCodecComponent(with);
  media::testing::CodecComponent without = with;
  // The copied format list is still filled in, so this flag alone decides that the component has
  // no resource.
  without.hasCpix = false;
  const auto withoutId = media::testing::InstallCodecComponent(without);

  std::vector<std::uint8_t> bytes;
  // Each format is stored as four bytes with the highest first, so three formats make 12 bytes and
  // 0x20 ends up as 0, 0, 0, 0x20.
  ASSERT_EQ(qt::GetComponentPublicResource(withId, FourCC("cpix"), 1, &bytes), qt::noErr);
  const std::vector<std::uint8_t> expected = {'b', '6', '4', 'a', 'B', 'G', 'R', 'A', 0, 0, 0, 0x20};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(qt::GetComponentPublicResource(withId, FourCC("cpix"), 2, &bytes), qt::resNotFound);
  // The vector still held the 12 bytes of the successful call, so this shows that a failed lookup
  // clears the output.
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(qt::GetComponentPublicResource(withoutId, FourCC("cpix"), 1, &bytes), qt::resNotFound);
  EXPECT_EQ(qt::GetComponentPublicResource(0, FourCC("cpix"), 1, &bytes), qt::badComponentInstance);
  EXPECT_EQ(qt::GetComponentPublicResource(withId, FourCC("cpix"), 1, nullptr), qt::paramErr);
}

TEST_F(ComponentRegistryTest, CodecNameListHasOneEntryPerTypeAndMaker) {
  media::testing::RemoveCodecComponents();
  media::testing::CodecComponent bmag;
  bmag.codec = FourCC("v210");
  bmag.vendor = FourCC("BMAG");
  bmag.name = "A name that is longer than thirty-one characters, cut";
  const auto bmagDecoder = media::testing::InstallCodecComponent(bmag);
  bmag.type = qt::compressorComponentType;
  media::testing::InstallCodecComponent(bmag);  // same type and maker: no new entry
  media::testing::CodecComponent ajav;
  ajav.codec = FourCC("v210");
  ajav.vendor = FourCC("Ajav");
  ajav.type = qt::compressorComponentType;
  const auto ajavEncoder = media::testing::InstallCodecComponent(ajav);
  media::testing::CodecComponent gone;
  gone.codec = FourCC("2vuy");
  gone.missing = true;
  const auto goneId = media::testing::InstallCodecComponent(gone);

  qt::CodecNameSpecListPtr list = nullptr;
  ASSERT_EQ(qt::GetCodecNameList(&list, 1), qt::noErr);
  ASSERT_NE(list, nullptr);
  // Four components were installed, but the 'BMAG' compressor and decompressor share one entry,
  // which leaves three.
  ASSERT_EQ(list->count, 3);
  // The shared entry names the component installed first, here the decompressor.
  EXPECT_EQ(list->list[0].codec, bmagDecoder);
  EXPECT_EQ(list->list[0].cType, FourCC("v210"));
  // The name is a length byte followed by the text, with room for 31 characters, so the longer
  // name is cut and the text is compared from index 1.
  EXPECT_EQ(list->list[0].typeName[0], 31);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(list->list[0].typeName + 1), 31),
            bmag.name.substr(0, 31));
  EXPECT_EQ(list->list[1].codec, ajavEncoder);
  EXPECT_EQ(list->list[2].codec, goneId);
  EXPECT_EQ(qt::DisposeCodecNameList(list), qt::noErr);

  ASSERT_EQ(qt::GetCodecNameList(&list, 0), qt::noErr);
  EXPECT_EQ(list->count, 2);  // the missing one is shown only with showAll
  qt::DisposeCodecNameList(list);

  media::testing::SetCodecListFailure(true);
  // Any non-null address will do, as it is never read through; it lets the null check below prove
  // that the failing call resets the pointer.
  list = reinterpret_cast<qt::CodecNameSpecListPtr>(&bmag);
  EXPECT_NE(qt::GetCodecNameList(&list, 1), qt::noErr);
  EXPECT_EQ(list, nullptr);
}

TEST_F(ComponentRegistryTest, CodecInfoComesFromTheNamedComponentOrTheFirstOfTheType) {
  media::testing::RemoveCodecComponents();
  media::testing::CodecComponent bmag;
  bmag.codec = FourCC("v210");
  bmag.vendor = FourCC("BMAG");
  bmag.version = 0x00020003;
  bmag.name = "10-bit";
  media::testing::InstallCodecComponent(bmag);
  media::testing::CodecComponent ajav = bmag;
  ajav.vendor = FourCC("Ajav");
  ajav.version = 0x00050001;
  const auto ajavId = media::testing::InstallCodecComponent(ajav);

  qt::CodecInfo info;
  ASSERT_EQ(qt::GetCodecInfo(&info, FourCC("v210"), ajavId), qt::noErr);
  EXPECT_EQ(info.vendor, static_cast<std::int32_t>(FourCC("Ajav")));
  // The 32-bit version is split into halves: 0x00050001 gives version 5 from the upper 16 bits and
  // revision 1 from the lower 16.
  EXPECT_EQ(info.version, 5);
  EXPECT_EQ(info.revisionLevel, 1);
  EXPECT_EQ(info.typeName[0], 6);
  ASSERT_EQ(qt::GetCodecInfo(&info, FourCC("v210"), 0), qt::noErr);
  // Component 0 names none in particular, so the answer comes from 'BMAG', the first one installed
  // for the type.
  EXPECT_EQ(info.vendor, static_cast<std::int32_t>(FourCC("BMAG")));
  // A component of another codec type is not asked; the first of the type is.
  ASSERT_EQ(qt::GetCodecInfo(&info, FourCC("v210"), 1), qt::noErr);
  EXPECT_EQ(info.vendor, static_cast<std::int32_t>(FourCC("BMAG")));
  EXPECT_EQ(qt::GetCodecInfo(&info, FourCC("zzzz"), 0), qt::noCodecErr);
  EXPECT_EQ(qt::GetCodecInfo(nullptr, FourCC("v210"), 0), qt::paramErr);
}

TEST_F(ComponentRegistryTest, ResetRestoresTheEngineCodecsAndClosesInstances) {
  const auto all = Looking(qt::decompressorComponentType);
  // Counted before anything is removed, so the later comparison holds however many codecs the
  // engine registers.
  const std::size_t engineCount = All(all).size();
  ASSERT_GT(engineCount, 0u);
  media::testing::RemoveCodecComponents();
  EXPECT_TRUE(All(all).empty());
  media::testing::CodecComponent one;
  one.codec = FourCC("v210");
  qt::ComponentInstance instance = 0;
  // The instance is left open on purpose: the reset below has to close it, bring the count to 0
  // and make the old value invalid.
  ASSERT_EQ(qt::OpenComponent(media::testing::InstallCodecComponent(one), &instance), qt::noErr);
  media::testing::ResetComponents();
  EXPECT_EQ(All(all).size(), engineCount);
  EXPECT_EQ(media::ComponentRegistry::Instance().OpenInstanceCount(), 0u);
  EXPECT_EQ(qt::GetComponentVersion(instance), qt::badComponentInstance);
}

}  // namespace
