/*
 * Builds and answers the list that says for which codecs gamma is tagged. Each component found
 * becomes a rule with status "do not tag", and rows of the rule file then switch the rules they
 * match, so the components have to be added first. Evaluate reads the finished list and gives "do
 * not tag" for a codec it does not hold.
 */
#include "plugin/rules/QTGammaRules.h"

#include <memory>

#include "plugin/quicktime/Components.h"
#include "plugin/rules/FindRule.h"
#include "plugin/rules/ListGamma.h"
#include "plugin/rules/RuleAttributes.h"
#include "plugin/rules/RuleSetBuilding.h"

namespace reelwick {

// Counted apart from the deep colour set, so each console command comes and goes with its own
// class.
int QTGammaRules::instanceCount = 0;

QTGammaRules::QTGammaRules() {
  rulefile::RegisterWhenFirst(instanceCount, qt::commands::kListGammaName,
                              qt::commands::kListGammaHelp, &qt::commands::CreateListGamma);
  try {
    rulefile::Build(*this);
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the
    // count and the registration are given back here.
    rulefile::UnregisterWhenLast(instanceCount, qt::commands::kListGammaName);
    throw;
  }
}

QTGammaRules::~QTGammaRules() {
  rulefile::UnregisterWhenLast(instanceCount, qt::commands::kListGammaName);
}

void QTGammaRules::AddQuickTimeCodecs(std::uint32_t componentType) {
  const std::int32_t direction =
      componentType == qt::decompressorComponentType ? kDirectionDecode : kDirectionEncode;
  qt::ComponentDescription looking;
  looking.componentType = componentType;
  looking.componentFlagsMask = qt::cmpIsMissing;
  // Passing the last component back in continues the search after it, and 0 starts it or marks its
  // end. A continue in the body still takes this step, so a component that fails to open is passed
  // over and the walk goes on.
  for (qt::Component component = qt::FindNextComponent(0, &looking); component != 0;
       component = qt::FindNextComponent(component, &looking)) {
    qt::ComponentDescription description;
    // The walk ends at a component that cannot describe itself; the ones
    // after it are not added.
    if (qt::GetComponentInfo(component, &description) != qt::noErr) break;
    qt::ComponentInstance instance = 0;
    if (qt::OpenComponent(component, &instance) != qt::noErr) continue;
    const std::int32_t version = qt::GetComponentVersion(instance);
    // The casts are needed because brace initialisation refuses to narrow unsigned codes to signed
    // fields. The component's version serves as both ends of the range: version 0x10003 gives
    // 0x10003..0x10003.
    const CodecRule rule{static_cast<std::int32_t>(description.componentSubType),
                         static_cast<std::int32_t>(description.componentManufacturer),
                         kPlatformWindows, direction, version, version, kDoNotTagGamma};
    qt::CloseComponent(instance);
    // Two components with the same type, vendor and version leave one rule, while a different
    // version gets a rule of its own.
    if (FindRule(rules, rule) == nullptr) rules.push_back(rule);
  }
}

void QTGammaRules::ApplyFileRule(const CodecRule& row) {
  // Every rule the row matches changes, so a row for any vendor reaches all
  // of them; a row never adds a rule.
  for (CodecRule& rule : rules) {
    // The row is the key here, so its vendor '****' and its version range do the selecting: with
    // rules for versions 3 and 5, a row for 0..4 changes only the first, whose range then becomes
    // 0..4.
    if (!RuleMatches(rule, row)) continue;
    rule.versionLow = row.versionLow;
    rule.versionHigh = row.versionHigh;
    rule.status = row.status;
  }
}

void QTGammaRules::Clear() { rules.clear(); }

// When several rules match, the one added first decides, which matters for a key that asks for any
// vendor or leaves the version open with -1.
std::int32_t QTGammaRules::Evaluate(const CodecRule& key) const {
  const CodecRule* rule = FindRule(rules, key);
  return rule != nullptr ? rule->status : kDoNotTagGamma;
}

void QTGammaRules::WriteDefaultFile(quillon::filesupport::File& file) {
  rulefile::WriteDefaultFile<QTGammaRules>(file);
}

bool QTGammaRules::LoadFile(quillon::filesupport::File& file) {
  return rulefile::LoadFile<QTGammaRules, QTGammaRulesParser>(*this, file);
}

void QTGammaRules::QTGammaRulesParser::StartElement(
    const std::u16string& name, const std::map<std::u16string, std::u16string>& attributes) {
  if (rulefile::ReadBeforeRoot(name, attributes, kRootElement, kVersion, rootAccepted, versionMismatch)) return;
  if (name != u"QTCodec") return;
  CodecRule row;
  const bool valid = rulefile::ReadRowFields(attributes, true, row);
  const std::u16string* tag = rulefile::Find(attributes, u"gammatag");
  // Without a gammatag of exactly "true" or "false" the row is ignored, leaving the rules it would
  // match as they were.
  if (tag == nullptr) return;
  if (*tag == u"true")
    row.status = kTagGamma;
  else if (*tag == u"false")
    row.status = kDoNotTagGamma;
  else
    return;
  // Rows take effect one by one in document order, so where two rows match the same rule, the
  // later one decides its status.
  if (valid && owner != nullptr) owner->ApplyFileRule(row);
}

}  // namespace reelwick
