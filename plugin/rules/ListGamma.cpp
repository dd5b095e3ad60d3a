/*
 * Prints the gamma rules to the console, one line per rule under a heading. Each run constructs a
 * temporary QTGammaRules, copies its rules and prints the copy, in the order the components were
 * found.
 */
#include "plugin/rules/ListGamma.h"

#include <memory>
#include <vector>

#include "plugin/rules/QTGammaRules.h"
#include "plugin/rules/RuleListing.h"

namespace reelwick::qt::commands {
namespace {

class ListGamma : public quillon::console::Command {
 public:
  using Command::Command;

  void Execute(const std::vector<std::u16string>& /*arguments*/,
               quillon::console::OutputStream& out) override {
    using rulefile::LineBreak;
    // Built afresh, so the listing shows what the codecs and the rule file
    // give now, not what the plug-in's own set saw at start-up.
    std::vector<CodecRule> rules;
    {
      // The temporary set counts as a live object: while another one exists, instanceCount goes
      // from 1 to 2 and back to 1, never reaching the zero at which the command would be
      // unregistered.
      const auto current = std::make_unique<QTGammaRules>();
      // This copies the vector, because the reference from Rules() ends with the temporary set.
      rules = current->Rules();
    }
    rulefile::WriteHeading(out, u"QuickTime Gamma Taggin");
    for (const CodecRule& rule : rules) {
      LineBreak(out);
      out << u"Codec =";
      rulefile::WriteFourCC(out, rule.codec);
      out << u"  Vendor = ";
      rulefile::WriteFourCC(out, rule.vendor);
      switch (rule.platform) {
        case 0: out << u"  Platform = Windows"; break;
        case 1: out << u"  Platform = MacTel"; break;
        case 2: out << u"  Platform = PPC"; break;
        default: break;
      }
      out << (rule.direction == 0 ? u"  Direction = Decode" : u"  Direction = Encode");
      out << u"  VersionLow = 0x" << quillon::console::hex << rule.versionLow;
      out << u"  VersionHigh = 0x" << quillon::console::hex << rule.versionHigh;
      // Zero is the "tag" answer here, as in QTGammaRules::kTagGamma, so the status must not be
      // read as a boolean.
      switch (rule.status) {
        case 0: out << u"  Status = Tag Gamma"; break;
        case 1: out << u"  Status = Don't Tag Gamma"; break;
        default: break;
      }
    }
  }
};

}  // namespace

// QTGammaRules passes this function's address to RegisterWhenFirst, so its signature has to stay
// in step with that call.
quillon::console::Command* CreateListGamma(const std::u16string& name, const std::u16string& help) {
  return new ListGamma(name, help);
}

}  // namespace reelwick::qt::commands
