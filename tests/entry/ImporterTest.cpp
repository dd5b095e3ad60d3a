/*
 * Checks how an importer object is set up: its default fields, the debug switches its constructor
 * reads, and the host suites it acquires. A switch goes from the debug database through
 * ReadDebugFlag into either a member of the object or the global resolveDataRefs, and only when
 * the application type is Editor. Suites are a separate step after construction, through the
 * context the object was given.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/ReferenceHost.h"
#include "platform/quillon/DebugDatabase.h"
#include "platform/vlt/Application.h"
#include "plugin/entry/Dispatcher.h"
#include "plugin/entry/Reelwick.h"

namespace {

using namespace reelwick;

// Entries, application type, resolveDataRefs and registered suites outlive a test, so TearDown
// puts each one back.
class Importer : public ::testing::Test {
 protected:
  void TearDown() override {
    quillon::debug::DebugDatabase::Instance().Clear();
    VLT::SetApplicationType(VLT::ApplicationType::Editor);
    resolveDataRefs = true;
    refhost::ReferenceHost::Instance().Reset();
  }
  quillon::debug::DebugDatabase& db = quillon::debug::DebugDatabase::Instance();
};

TEST_F(Importer, DebugFlagReadsOnlyBooleanWords) {
  struct Case {
    const char* stored;  // null: no entry
    bool defaultValue;
    bool expected;
  };
  // The default counts only when there is no entry. A stored word that is not exactly "true" or
  // "false" gives false even when the default is true, and that includes the empty string.
  const Case cases[] = {
      {nullptr, true, true},    {nullptr, false, false}, {"true", false, true}, {"false", true, false},
      {"yes", true, false},     {"1", true, false},      {"", true, false},     {"TRUE", true, false},
      {"true junk", false, true},  // the word is read, the rest ignored
      {" true", false, true},      // leading blanks are skipped by the stream
  };
  for (const auto& c : cases) {
    db.Clear();
    if (c.stored) db.SetEntry("Switch", c.stored);
    EXPECT_EQ(ReadDebugFlag("Switch", c.defaultValue), c.expected)
        << (c.stored ? c.stored : "(none)") << " default " << c.defaultValue;
  }
}

TEST_F(Importer, ConstructionDefaults) {
  Reelwick object;
  EXPECT_EQ(object.depth, 24);
  EXPECT_TRUE(object.codecUsable);
  EXPECT_TRUE(object.dv525);
  EXPECT_EQ(object.movie, nullptr);
  EXPECT_EQ(object.context, nullptr);
  for (const CodecRule& key : {object.depthKey, object.gammaKey}) {
    EXPECT_EQ(key.codec, 0);
    EXPECT_EQ(key.vendor, 0x2A2A2A2A);
    EXPECT_EQ(key.platform, 0);
    EXPECT_EQ(key.direction, 0);
    EXPECT_EQ(key.versionLow, -1);
    EXPECT_EQ(key.versionHigh, -1);
    EXPECT_EQ(key.status, 1);
  }
}

TEST_F(Importer, SwitchesAreReadOnlyInTheEditor) {
  // Both entries are the opposite of what the encoder case expects, so a switch read there by
  // mistake would show.
  db.SetEntry("LegacyQTCodecsAndGamma", "true");
  db.SetEntry("NXResolveQTDataRefs", "false");
  VLT::SetApplicationType(VLT::ApplicationType::Encoder);
  {
    // The object is built for its effect on the global as well as for its own field.
    Reelwick object;
    EXPECT_FALSE(object.legacyCodecsAndGamma);
    EXPECT_TRUE(resolveDataRefs);
  }
  VLT::SetApplicationType(VLT::ApplicationType::Editor);
  {
    Reelwick object;
    EXPECT_TRUE(object.legacyCodecsAndGamma);
    EXPECT_FALSE(resolveDataRefs);
  }
  // A word the stream cannot read turns resolution off even though it was on.
  resolveDataRefs = true;
  db.SetEntry("NXResolveQTDataRefs", "yes");
  {
    Reelwick object;
    EXPECT_FALSE(resolveDataRefs);
  }
  // Every construction reads the switches again.
  db.SetEntry("NXResolveQTDataRefs", "true");
  {
    Reelwick object;
    EXPECT_TRUE(resolveDataRefs);
  }
}

TEST_F(Importer, SuitesComeFromTheHostsBroker) {
  auto& host = refhost::ReferenceHost::Instance();
  // Only the addresses matter: each suite needs a distinct one, so that a mix-up between them is
  // noticed. Static storage keeps them valid after the test, until the host is reset.
  static const int creator2 = 0, vpix = 0, legacy = 0, files = 0;
  host.RegisterSuite("Veltrane VPix Creator 2 Suite", 2, &creator2);
  host.RegisterSuite("Veltrane VPix Suite", 1, &vpix);
  host.RegisterSuite("Veltrane Legacy Suite", 1, &legacy);
  host.RegisterSuite("Importer File Manager Suite", 2, &files);  // wrong version: not handed out

  Reelwick* object = CreateImporter(host.Context());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->context, host.Context());
  // Creation only stores the context; the suite pointers checked below are filled in by this call.
  object->AcquireSuites();
  EXPECT_EQ(object->vpixCreator2Suite, &creator2);
  EXPECT_EQ(object->vpixSuite, &vpix);
  EXPECT_EQ(object->legacySuite, &legacy);
  EXPECT_EQ(object->fileManagerSuite, nullptr);
  delete object;

  // Without services there is no broker and nothing is acquired.
  Reelwick bare;
  bare.AcquireSuites();
  EXPECT_EQ(bare.vpixSuite, nullptr);
}

}  // namespace
