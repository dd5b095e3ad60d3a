/*
 * Prints the deep colour rules to the console, one line per rule under a heading. Each run
 * constructs a temporary QTDepthRules, copies its rules and prints from the copy, so the command
 * shares no rule list with the plug-in's own set.
 */
#include "plugin/rules/ListDeepColor.h"

#include <memory>
#include <vector>

#include "plugin/rules/QTDepthRules.h"
#include "plugin/rules/RuleListing.h"

namespace reelwick::qt::commands {
namespace {

class ListDeepColor : public quillon::console::Command {
 public:
  using Command::Command;

  void Execute(const std::vector<std::u16string>& /*arguments*/,
               quillon::console::OutputStream& out) override {
    using rulefile::LineBreak;
    // Built afresh, so the listing shows what the codecs and the rule file
    // give now, not what the plug-in's own set saw at start-up.
    std::vector<CodecRule> rules;
    {
      // Constructing the set does the full work again, including writing the rule file if it is
      // missing. It also raises instanceCount, for example from 1 to 2 and back to 1 at the
      // closing brace, so the command that is running stays registered.
      const auto current = std::make_unique<QTDepthRules>();
      // Rules() returns a reference into the temporary object, so the list has to be copied before
      // that object is destroyed.
      rules = current->Rules();
    }
    rulefile::WriteHeading(out, u"QuickTime Deep Color Codecs");
    for (const CodecRule& rule : rules) {
      LineBreak(out);
      out << u"Codec =";
      rulefile::WriteFourCC(out, rule.codec);
      out << u"  Vendor = ";
      rulefile::WriteFourCC(out, rule.vendor);
      // A value without a case prints no platform at all, and the rest of the line still follows.
      switch (rule.platform) {
        case -1: out << u"  Platform = PPC"; break;
        case 0: out << u"  Platform = Windows"; break;
        case 1: out << u"  Platform = MacTel"; break;
        default: break;
      }
      out << (rule.direction == 0 ? u"  Direction = Decode" : u"  Direction = Encode");
      out << u"  VersionLow = 0x" << quillon::console::hex << rule.versionLow;
      out << u"  VersionHigh = 0x" << quillon::console::hex << rule.versionHigh;
      switch (rule.status) {
        case 0: out << u"  Status = Not Allowed"; break;
        case 1: out << u"  Status = Big Endian"; break;
        case 2: out << u"  Status = Native Endian"; break;
        default: break;
      }
    }
  }
};

}  // namespace

// The signature has to fit the factory pointer that the QTDepthRules constructor passes to
// RegisterWhenFirst.
quillon::console::Command* CreateListDeepColor(const std::u16string& name, const std::u16string& help) {
  return new ListDeepColor(name, help);
}

}  // namespace reelwick::qt::commands
