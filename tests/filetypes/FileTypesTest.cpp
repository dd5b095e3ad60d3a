/*
 * Checks what SelGetIndFormat writes into the host's format record for each format index, and the
 * resource table its extension lists come from. A fixture test loads a module over the compiled-in
 * table in SetUp, passes the index as the third argument, then reads the canary-filled block to
 * see both what was written and what was left alone. The engine's reported version and the
 * localizer's table outlive a test, so TearDown puts both back before it checks that every loaded
 * resource was released. Two tests build modules over tables of their own to cover missing and
 * oversized extensions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "media/engine/Engine.h"
#include "platform/quillon/Localizer.h"
#include "platform/tessel/Module.h"
#include "plugin/entry/FileTypes.h"
#include "plugin/hostsdk/FormatRecord.h"
#include "plugin/hostsdk/FourCC.h"
#include "plugin/resources/ModuleResources.h"

namespace reelwick {
namespace {

// Must be neither zero nor a byte an extension can start with, because Extensions() takes the
// first name that begins with it as the end of the list.
constexpr unsigned char kCanary = 0xA5;

// The host's record inside a larger block filled with a canary, so a write
// past the record or into a field the plug-in must leave alone shows.
struct GuardedRecord {
  // The 64 spare bytes lie after the record, so a short overrun lands in memory the block owns,
  // where it can be compared.
  GuardedRecord() : bytes(sizeof(host::FormatRecord) + 64, kCanary) {}
  host::FormatRecord* record() { return reinterpret_cast<host::FormatRecord*>(bytes.data()); }
  const unsigned char* at(std::size_t offset) const { return bytes.data() + offset; }
  // The extension list: zero-terminated names from +300 up to the first
  // canary byte.
  std::vector<std::string> Extensions() const {
    std::vector<std::string> out;
    std::size_t offset = 300;
    while (offset < bytes.size() && bytes[offset] != kCanary) {
      const char* text = reinterpret_cast<const char*>(at(offset));
      // Bounded by what is left of the block, so a name written without its terminator cannot lead
      // the scan outside it.
      const std::size_t length = strnlen(text, bytes.size() - offset);
      out.emplace_back(text, length);
      // The extra one steps over the terminator: "mov" at 300 has length 3, so the next name is
      // looked for at 304.
      offset += length + 1;
    }
    return out;
  }
  std::vector<unsigned char> bytes;
};

class FileTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::size_t count = 0;
    const Tessel::ResourceEntry* entries = ModuleResources(&count);
    instance_ = {"reelwick", entries, count};
    ASSERT_TRUE(Tessel::Module::Create(&instance_, module_));
  }
  void TearDown() override {
    media::testing::SetReportedVersion(media::Engine::kDefaultVersion);
    quillon::config::Localizer::Get().ClearTable();
    EXPECT_EQ(module_->OutstandingResources(), 0) << "a loaded resource was not released";
  }
  // The index travels as the pointer's own value, not as the address of a number, so index 1 is
  // the pointer value 1 and must not be dereferenced.
  std::int32_t Call(std::intptr_t index, GuardedRecord& guarded) {
    return SelGetIndFormat(module_.Get(), nullptr, reinterpret_cast<void*>(index), guarded.record());
  }

  // Declared before module_, so it is destroyed after it: the module was created from this
  // object's address.
  Tessel::ModuleInstance instance_{};
  Tessel::ObjectPtr<Tessel::Module, Tessel::AtomicValue> module_;
};

// Compares the type's text, not its pointer, and answers null when no entry has both the type and
// the id.
const Tessel::ResourceEntry* FindResource(const char16_t* type, std::int32_t id) {
  std::size_t count = 0;
  const Tessel::ResourceEntry* entries = ModuleResources(&count);
  for (std::size_t i = 0; i < count; ++i) {
    if (entries[i].id == id && std::u16string(entries[i].type) == type) return &entries[i];
  }
  return nullptr;
}

// Takes the length from the entry, so zero bytes inside the data are kept and compared.
std::string Bytes(const Tessel::ResourceEntry* entry) {
  return std::string(static_cast<const char*>(entry->data), entry->size);
}

TEST(ModuleResourcesTest, CodeResourcesAreAZeroWordAndALittleEndianCode) {
  const Tessel::ResourceEntry* impt = FindResource(u"IMPT", 1000);
  const Tessel::ResourceEntry* type = FindResource(u"TYPE", 1000);
  ASSERT_NE(impt, nullptr);
  ASSERT_NE(type, nullptr);
  // Low byte first, the code MooV is stored as V, o, o, M. The explicit length of 6 keeps the two
  // leading zeros, which would otherwise end the literal at once.
  EXPECT_EQ(Bytes(impt), std::string("\0\0VooM", 6));
  EXPECT_EQ(Bytes(type), std::string("\0\0TPMI", 6));
  EXPECT_EQ(impt->language, 1033);
}

TEST(ModuleResourcesTest, TextResourcesHoldZeroTerminatedExtensions) {
  // The lengths count every terminator: "aif" and "aiff" take 4 and 5 bytes, 9 together.
  const struct {
    std::int32_t id;
    std::string bytes;
  } kCases[] = {
      {10000, std::string("mov\0", 4)}, {10001, std::string("gif\0", 4)}, {10003, std::string("dv\0", 3)},
      {10004, std::string("3gp\0", 4)}, {10005, std::string("3g2\0", 4)}, {10006, std::string("mp4\0", 4)},
      {10007, std::string("m4v\0", 4)}, {10008, std::string("m4a\0", 4)}, {10009, std::string("qt\0", 3)},
      {10010, std::string("aif\0aiff\0", 9)},
  };
  for (const auto& c : kCases) {
    const Tessel::ResourceEntry* entry = FindResource(u"TEXT", c.id);
    ASSERT_NE(entry, nullptr) << c.id;
    EXPECT_EQ(Bytes(entry), c.bytes) << c.id;
    EXPECT_EQ(entry->language, 1033) << c.id;
  }
  EXPECT_EQ(FindResource(u"TEXT", 10002), nullptr);
  std::size_t count = 0;
  ModuleResources(&count);
  // Ten TEXT entries plus one IMPT and one TYPE; a resource added to the table has to be counted
  // here and listed above.
  EXPECT_EQ(count, 12u);
}

TEST_F(FileTypesTest, QuickTimeFormatListsTheMpeg4FamilyFromVersionSixOn) {
  const std::vector<std::string> kAll = {"mov", "3gp", "3g2", "mp4", "m4v", "m4a", "qt"};
  // 0x0600 is the first version with the long list and 0x05FF the last without it, so the pair
  // pins the comparison as inclusive.
  const struct {
    std::uint16_t version;
    std::vector<std::string> extensions;
  } kCases[] = {
      {media::Engine::kDefaultVersion, kAll},
      {0x0710, kAll},
      {0x0600, kAll},
      {0x05FF, {"mov"}},
      {0x0500, {"mov"}},
  };
  for (const auto& c : kCases) {
    // The module already exists at this point, so the expected lists only come out if the version
    // is consulted during the call and not fixed at load.
    media::testing::SetReportedVersion(c.version);
    GuardedRecord guarded;
    ASSERT_EQ(Call(0, guarded), 0);
    EXPECT_EQ(guarded.Extensions(), c.extensions) << std::hex << c.version;
    EXPECT_EQ(guarded.record()->format, QTFourCC("MooV"));
    EXPECT_EQ(guarded.record()->flags, 0xE618u);
    EXPECT_STREQ(guarded.record()->name, "QuickTime Movie");
    EXPECT_STREQ(guarded.record()->shortName, "QuickTime");
  }
}

TEST_F(FileTypesTest, DvFormatListsOnlyDvWhateverTheVersion) {
  for (const std::uint16_t version : {std::uint16_t{0x0500}, std::uint16_t{0x0600}, media::Engine::kDefaultVersion}) {
    media::testing::SetReportedVersion(version);
    GuardedRecord guarded;
    ASSERT_EQ(Call(1, guarded), 0);
    EXPECT_EQ(guarded.Extensions(), std::vector<std::string>{"dv"});
    EXPECT_EQ(guarded.record()->format, QTFourCC("DV  "));
    EXPECT_EQ(guarded.record()->flags, 0xE618u);
    EXPECT_STREQ(guarded.record()->name, "DV Stream");
    EXPECT_STREQ(guarded.record()->shortName, "DV");
  }
}

TEST_F(FileTypesTest, IndexPastTheEndAnswers301AndWritesNothing) {
  // 2 is the first index after the two formats. -1 catches a signed comparison that tests only the
  // upper bound.
  for (const std::intptr_t index : {std::intptr_t{2}, std::intptr_t{3}, std::intptr_t{1000}, std::intptr_t{-1}}) {
    GuardedRecord guarded;
    EXPECT_EQ(Call(index, guarded), 301) << index;
    for (std::size_t i = 0; i < guarded.bytes.size(); ++i) ASSERT_EQ(guarded.bytes[i], kCanary) << index << " @" << i;
  }
}

TEST_F(FileTypesTest, FieldsTheHostOwnsStayAsTheyWere) {
  GuardedRecord guarded;
  ASSERT_EQ(Call(0, guarded), 0);
  // Offset 8 is the host's word.
  for (std::size_t i = 8; i < 12; ++i) EXPECT_EQ(*guarded.at(i), kCanary) << i;
  // Nothing beyond the list's last zero byte: "mov 3gp 3g2 mp4 m4v m4a qt".
  const std::size_t listEnd = 300 + 4 * 6 + 3;
  // Six three-letter names take 4 bytes each and "qt" takes 3, so the list fills 300 to 326 and
  // 327 is the first byte that must still be canary.
  EXPECT_EQ(*guarded.at(listEnd - 1), 0);
  for (std::size_t i = listEnd; i < guarded.bytes.size(); ++i) ASSERT_EQ(guarded.bytes[i], kCanary) << i;
  // The name fields end at their terminator; what follows is the host's.
  EXPECT_EQ(*guarded.at(12 + std::strlen("QuickTime Movie") + 1), kCanary);
}

TEST_F(FileTypesTest, TranslatedNamesAreUsedAndCutToTheirFields) {
  quillon::config::Localizer& localizer = quillon::config::Localizer::Get();
  // The keys count from one while the index counts from zero: Name2 belongs to index 1. Its short
  // name gets no entry, so that one keeps its default.
  localizer.SetEntry("$$$/Stratavue/Importers/Reelwick/Name2", u"Flux DV (traduit) \u00e9");
  GuardedRecord translated;
  ASSERT_EQ(Call(1, translated), 0);
  EXPECT_STREQ(translated.record()->name, "Flux DV (traduit) \xc3\xa9");
  EXPECT_STREQ(translated.record()->shortName, "DV");

  // Both texts are longer than their fields. The cuts expected below, 255 and 31 characters, each
  // leave one byte for the terminator.
  const std::u16string longName(400, u'n');
  const std::u16string longShort(50, u's');
  localizer.SetEntry("$$$/Stratavue/Importers/Reelwick/Name1", longName);
  localizer.SetEntry("$$$/Stratavue/Importers/Reelwick/ShortName1", longShort);
  GuardedRecord guarded;
  ASSERT_EQ(Call(0, guarded), 0);
  EXPECT_EQ(std::string(guarded.record()->name), std::string(255, 'n'));
  EXPECT_EQ(std::string(guarded.record()->shortName), std::string(31, 's'));
  // The list at 300 is intact, so the overlong names did not run into it.
  EXPECT_EQ(guarded.Extensions().front(), "mov");
}

// A library whose resources lack some of the text resources: a missing first
// resource leaves the list unwritten, a missing later one is skipped.
TEST_F(FileTypesTest, MissingExtensionResourcesAreSkipped) {
  std::size_t count = 0;
  const Tessel::ResourceEntry* entries = ModuleResources(&count);
  // Drops only TEXT entries with a listed id. The copies are shallow and still point at the
  // original data.
  const auto without = [&](std::vector<std::int32_t> ids) {
    std::vector<Tessel::ResourceEntry> kept;
    for (std::size_t i = 0; i < count; ++i) {
      if (std::find(ids.begin(), ids.end(), entries[i].id) == ids.end() || std::u16string(entries[i].type) != u"TEXT") {
        kept.push_back(entries[i]);
      }
    }
    return kept;
  };
  // In order: gaps in the middle and at the end, the first resource gone although later ones
  // exist, the DV format's only resource gone, and a gap that belongs to the other format.
  const struct {
    std::vector<std::int32_t> missing;
    std::intptr_t index;
    std::vector<std::string> extensions;
  } kCases[] = {
      {{10006, 10009}, 0, {"mov", "3gp", "3g2", "m4v", "m4a"}},
      {{10000}, 0, {}},
      {{10003}, 1, {}},
      {{10000}, 1, {"dv"}},
  };
  for (const auto& c : kCases) {
    // Has to outlive the instance and the module, which are given a pointer into this vector.
    std::vector<Tessel::ResourceEntry> kept = without(c.missing);
    Tessel::ModuleInstance instance{"partial", kept.data(), kept.size()};
    Tessel::ObjectPtr<Tessel::Module, Tessel::AtomicValue> partial;
    ASSERT_TRUE(Tessel::Module::Create(&instance, partial));
    GuardedRecord guarded;
    ASSERT_EQ(SelGetIndFormat(partial.Get(), nullptr, reinterpret_cast<void*>(c.index), guarded.record()), 0);
    EXPECT_EQ(guarded.Extensions(), c.extensions);
    EXPECT_EQ(partial->OutstandingResources(), 0);
    // The name is filled in even when the list stays unwritten. The cast matters where char is
    // signed: 0xA5 read from the field is then -91, which would never equal 165, and the check
    // could not fail.
    EXPECT_NE(guarded.record()->name[0], static_cast<char>(kCanary));
  }
}

}  // namespace
}  // namespace reelwick

namespace reelwick {
namespace {

// A resource whose extension would not fit in the host's record is left out
// rather than written past the record.
TEST(FileTypesBoundsTest, AnExtensionTooLongForTheRecordIsLeftOut) {
  // With its terminator this is one byte more than the whole list can hold, so it would not fit
  // even as the first name.
  const std::string huge = std::string(host::kFormatExtensionCapacity, 'x') + '\0';
  const std::string small("m4v\0", 4);
  // The oversized entry sits between two that fit, which shows that it is skipped and does not end
  // the list. Entries after the first are read only from version 6 on, so this relies on the
  // default version being in force.
  const Tessel::ResourceEntry entries[] = {
      {kTextResourceType, 10000, kResourceLanguage, small.data(), small.size()},
      {kTextResourceType, 10004, kResourceLanguage, huge.data(), huge.size()},
      {kTextResourceType, 10005, kResourceLanguage, small.data(), small.size()},
  };
  Tessel::ModuleInstance instance{"huge", entries, std::size(entries)};
  Tessel::ObjectPtr<Tessel::Module, Tessel::AtomicValue> module;
  ASSERT_TRUE(Tessel::Module::Create(&instance, module));
  std::vector<unsigned char> bytes(sizeof(host::FormatRecord) + 64, kCanary);
  // The null third argument is index 0.
  ASSERT_EQ(SelGetIndFormat(module.Get(), nullptr, nullptr, bytes.data()), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 300), 8), std::string("m4v\0m4v\0", 8));
  // Two names of 4 bytes each end the list at 308.
  for (std::size_t i = 308; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], kCanary) << i;
  EXPECT_EQ(module->OutstandingResources(), 0);
}

}  // namespace
}  // namespace reelwick
