// The console commands of the rule sets: registered while a set of their
// class lives, and listing a freshly built set in their exact texts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "platform/quillon/Console.h"
#include "plugin/rules/QTDepthRules.h"
#include "plugin/rules/QTGammaRules.h"
#include "tests/rules/RuleTestSupport.h"

namespace {

using namespace reelwick;
using namespace rulestest;
using quillon::console::CommandRegistry;

// A listing command exists only while a rule set of its class lives, so each listing test builds a
// set before it runs the command and keeps it until the end.
class ConsoleListingTest : public RulesFixture {
 protected:
  // Runs a command with two arguments that the listings are expected to disregard, and returns the
  // text collected in memory. A command that isn't registered fails the expectation.
  static std::u16string Run(const char16_t* name) {
    quillon::console::OutputStream out;
    EXPECT_TRUE(CommandRegistry::Instance().Run(name, {u"ignored", u"arguments"}, out));
    return out.Text();
  }
};

// The heading ends with a line break and each entry begins with one, so a blank line parts the
// heading from the first entry and nothing follows the last.
const std::u16string kDeepHeading =
    u"\r\n------------------------\r\nQuickTime Deep Color Codecs\r\n------------------------\r\n";
const std::u16string kGammaHeading =
    u"\r\n------------------------\r\nQuickTime Gamma Taggin\r\n------------------------\r\n";

TEST_F(ConsoleListingTest, CommandsLiveAsLongAsASetOfTheirClass) {
  auto& registry = CommandRegistry::Instance();
  // Lets one loop drive two unrelated classes. The sets travel as void pointers, so destroy must
  // cast back to the class that make built, because deleting through a void pointer is undefined.
  struct Case {
    const char16_t* name;
    const char16_t* help;
    std::function<void*()> make;
    std::function<void(void*)> destroy;
    int* count;
  };
  const Case cases[] = {
      {u"qt.listdeep",
       u"qt.listdeep - Lists the deep color list from quicktime including our xml modifications.",
       [] { return static_cast<void*>(new QTDepthRules()); },
       [](void* p) { delete static_cast<QTDepthRules*>(p); }, &QTDepthRules::instanceCount},
      {u"qt.listgamma",
       u"qt.listgamma - Lists the gamma rules from quicktime including our xml modifications.",
       [] { return static_cast<void*>(new QTGammaRules()); },
       [](void* p) { delete static_cast<QTGammaRules*>(p); }, &QTGammaRules::instanceCount},
  };
  for (const auto& c : cases) {
    // Narrows the name one unit at a time, which suits these names because they are plain ASCII.
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    EXPECT_FALSE(registry.IsRegistered(c.name));
    EXPECT_EQ(*c.count, 0);
    void* first = c.make();
    EXPECT_TRUE(registry.IsRegistered(c.name));
    EXPECT_EQ(registry.Help(c.name), c.help);
    void* second = c.make();
    EXPECT_EQ(*c.count, 2);
    c.destroy(first);
    EXPECT_TRUE(registry.IsRegistered(c.name));  // one set still lives
    // Running builds and drops a temporary set, and leaves the command.
    Run(c.name);
    // The second run proves that the temporary set of the first, on its way out, didn't take the
    // command with it. The count must then be back at 1, the set still held here.
    Run(c.name);
    EXPECT_TRUE(registry.IsRegistered(c.name));
    EXPECT_EQ(*c.count, 1);
    c.destroy(second);
    EXPECT_FALSE(registry.IsRegistered(c.name));
    EXPECT_EQ(*c.count, 0);
  }
}

TEST_F(ConsoleListingTest, DeepColourListing) {
  Install(kImdc, "v210", "BMAG", 0x20002, {kBgra, kB64a});
  // The fourth byte of this type is a zero, and the listing prints just the three letters before
  // it.
  Install(kImdc, "dvc\0", "appl", 0x10000, {kB64a});
  // Version -1 appears in the encoder entry as 0xffffffff, the same 32 bits printed as unsigned
  // hex.
  Install(kImco, "v210", "Ajav", -1, {kB64a});
  const auto process = std::make_unique<QTDepthRules>();
  // The file goes only after the long-lived set is built, so a file found at the end must come
  // from the set the listing made.
  std::filesystem::remove(DepthFile());
  const std::u16string text = Run(u"qt.listdeep");
  // The Ajav entry of the codec list gets a decompressor rule too: the
  // 'cpix' and version come from the first decompressor of its type, the
  // vendor from the entry itself.
  EXPECT_EQ(text, kDeepHeading +
                      u"\r\nCodec =v210  Vendor = BMAG  Platform = Windows  Direction = Decode"
                      u"  VersionLow = 0x0  VersionHigh = 0x20002  Status = Native Endian"
                      u"\r\nCodec =dvc  Vendor = appl  Platform = Windows  Direction = Decode"
                      u"  VersionLow = 0x10000  VersionHigh = 0x10000  Status = Big Endian"
                      u"\r\nCodec =v210  Vendor = Ajav  Platform = Windows  Direction = Decode"
                      u"  VersionLow = 0x0  VersionHigh = 0xffffff  Status = Native Endian"
                      u"\r\nCodec =v210  Vendor = BMAG  Platform = Windows  Direction = Encode"
                      u"  VersionLow = 0xffffffff  VersionHigh = 0xffffffff  Status = Big Endian"
                      u"\r\nCodec =v210  Vendor = Ajav  Platform = Windows  Direction = Encode"
                      u"  VersionLow = 0xffffffff  VersionHigh = 0xffffffff  Status = Big Endian");
  // The listing wrote the missing file again.
  EXPECT_EQ(ReadAll(DepthFile()), QTDepthRules::DefaultDocument());
}

TEST_F(ConsoleListingTest, GammaListing) {
  Install(kImdc, "v210", "BMAG", 0x20002);
  Install(kImdc, "dvc\0", "appl", 0x10000);
  // This type ends in a space where the decompressor's ends in a zero byte. The space is printed,
  // so the expected encoder line has three spaces before Vendor and the decoder line has two.
  Install(kImco, "dvc ", "appl", 0x10000);
  const auto process = std::make_unique<QTGammaRules>();
  const std::u16string text = Run(u"qt.listgamma");
  EXPECT_EQ(text, kGammaHeading +
                      u"\r\nCodec =v210  Vendor = BMAG  Platform = Windows  Direction = Decode"
                      u"  VersionLow = 0x0  VersionHigh = 0xffffff  Status = Tag Gamma"
                      u"\r\nCodec =dvc  Vendor = appl  Platform = Windows  Direction = Decode"
                      u"  VersionLow = 0x10000  VersionHigh = 0x10000  Status = Don't Tag Gamma"
                      u"\r\nCodec =dvc   Vendor = appl  Platform = Windows  Direction = Encode"
                      u"  VersionLow = 0x0  VersionHigh = 0xffffff  Status = Tag Gamma");
}

TEST_F(ConsoleListingTest, ListingReadsTheFileAsItIsNow) {
  Install(kImdc, "v210", "BMAG", 0x20002);
  const auto process = std::make_unique<QTGammaRules>();
  // Evaluated before and after the edit with the same answer, 0, to show that a living set keeps
  // the rules it was built with. The listing builds its own set from the file, so its range
  // narrows from 0x0 to 0xffffff down to exactly 0x20002, and its status changes.
  EXPECT_EQ(process->Evaluate(Key("v210")), 0);
  // Edited after start-up: the listing shows the edit, the plug-in's set not.
  WriteGammaFile(GammaDocument(""));
  EXPECT_EQ(Run(u"qt.listgamma"),
            kGammaHeading +
                u"\r\nCodec =v210  Vendor = BMAG  Platform = Windows  Direction = Decode"
                u"  VersionLow = 0x20002  VersionHigh = 0x20002  Status = Don't Tag Gamma");
  EXPECT_EQ(process->Evaluate(Key("v210")), 0);
}

// No codec is installed, so neither set has an entry to print. Both sets live at once, which also
// shows that the two commands can be registered side by side.
TEST_F(ConsoleListingTest, EmptySetsListTheHeadingOnly) {
  const auto depth = std::make_unique<QTDepthRules>();
  const auto gamma = std::make_unique<QTGammaRules>();
  EXPECT_EQ(Run(u"qt.listdeep"), kDeepHeading);
  EXPECT_EQ(Run(u"qt.listgamma"), kGammaHeading);
}

TEST_F(ConsoleListingTest, OutputReachesTheConsoleAsUtf8) {
  Install(kImdc, "v210", "BMAG", 0x20002);
  const auto gamma = std::make_unique<QTGammaRules>();
  std::ostringstream console;
  // Given a stream, the output object passes its text on as narrow characters, so this test skips
  // the Run helper, which reads the UTF-16 text instead. The expected bytes match the UTF-16
  // listing letter for letter, since ASCII takes one byte each in UTF-8.
  quillon::console::OutputStream out(console);
  ASSERT_TRUE(CommandRegistry::Instance().Run(u"qt.listgamma", {}, out));
  EXPECT_EQ(console.str(),
            "\r\n------------------------\r\nQuickTime Gamma Taggin\r\n------------------------\r\n"
            "\r\nCodec =v210  Vendor = BMAG  Platform = Windows  Direction = Decode"
            "  VersionLow = 0x0  VersionHigh = 0xffffff  Status = Tag Gamma");
}

}  // namespace
