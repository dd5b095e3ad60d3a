/*
 * Builds and answers the list of codecs that may deliver 64-bit ARGB pixels. Codecs have to be
 * added before the rule file is read, because a file row only alters a rule that is already in the
 * list. While the file is parsed, StartElement turns each usable row into a CodecRule and hands it
 * to ApplyFileRule at once. Evaluate then searches the same list, and a codec without a rule is
 * not allowed.
 */
#include "plugin/rules/QTDepthRules.h"

#include <memory>

#include "plugin/quicktime/Components.h"
#include "plugin/rules/FindRule.h"
#include "plugin/rules/ListDeepColor.h"
#include "plugin/rules/RuleAttributes.h"
#include "plugin/rules/RuleSetBuilding.h"

namespace reelwick {

int QTDepthRules::instanceCount = 0;

namespace {

struct CodecNameListDisposer {
  void operator()(qt::CodecNameSpecListPtr list) const { qt::DisposeCodecNameList(list); }
};

// Assembles the bytes by hand so the result does not depend on the machine's byte order: 62 36 34
// 61 gives 0x62363461, which is 'b64a'. The caller must ensure that index * 4 + 3 lies inside the
// vector. Widening each byte first keeps the shift by 24 out of signed arithmetic.
std::uint32_t BigEndianWord(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  const std::size_t at = index * 4;
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

}  // namespace

QTDepthRules::QTDepthRules() {
  rulefile::RegisterWhenFirst(instanceCount, qt::commands::kListDeepColorName,
                              qt::commands::kListDeepColorHelp, &qt::commands::CreateListDeepColor);
  try {
    rulefile::Build(*this);
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the
    // count and the registration are given back here.
    rulefile::UnregisterWhenLast(instanceCount, qt::commands::kListDeepColorName);
    throw;
  }
}

QTDepthRules::~QTDepthRules() {
  rulefile::UnregisterWhenLast(instanceCount, qt::commands::kListDeepColorName);
}

void QTDepthRules::AddQuickTimeCodecs(std::uint32_t componentType) {
  qt::CodecNameSpecListPtr names = nullptr;
  if (qt::GetCodecNameList(&names, 1) != qt::noErr || names == nullptr) return;
  // Owning the list from here on disposes of it on every way out, including an exception from
  // push_back.
  const std::unique_ptr<qt::CodecNameSpecList, CodecNameListDisposer> list(names);
  const std::int32_t direction =
      componentType == qt::decompressorComponentType ? kDirectionDecode : kDirectionEncode;

  for (std::int16_t i = 0; i < list->count && static_cast<std::size_t>(i) < list->list.size(); ++i) {
    const qt::CodecNameSpec& entry = list->list[static_cast<std::size_t>(i)];
    qt::ComponentDescription looking;
    looking.componentType = componentType;
    looking.componentSubType = entry.cType;
    // The mask limits the flag comparison to the cmpIsMissing bit; other component flags do not
    // affect the search.
    looking.componentFlagsMask = qt::cmpIsMissing;
    const qt::Component component = qt::FindNextComponent(0, &looking);
    if (component == 0) continue;

    std::vector<std::uint8_t> formats;
    if (qt::GetComponentPublicResource(component, qt::codecPixelFormatsResourceType, 1, &formats) !=
        qt::noErr)
      continue;
    // Rounds down, so a resource of 10 bytes gives 2 words and its last 2 bytes are never read.
    const std::size_t count = formats.size() / 4;
    for (std::size_t k = 0; k < count; ++k) {
      if (BigEndianWord(formats, k) != qt::k64ARGBPixelFormat) continue;
      // 'raw ' lists 'b64a' for its 64-bit depth, but its byte order is a
      // property of each movie, not of the codec.
      if (entry.cType == qt::FourCC("raw ")) continue;
      qt::CodecInfo info;
      // Without the codec's own word on its vendor the rule stands for any.
      const std::int32_t vendor =
          qt::GetCodecInfo(&info, entry.cType, entry.codec) == qt::noErr ? info.vendor : kAnyVendor;
      qt::ComponentInstance instance = 0;
      if (qt::OpenComponent(component, &instance) != qt::noErr) continue;
      const std::int32_t version = qt::GetComponentVersion(instance);
      // A codec starts with a range of exactly one version, such as 0x10002..0x10002, and as big
      // endian until a file row says otherwise.
      const CodecRule rule{static_cast<std::int32_t>(entry.cType), vendor, kPlatformWindows,
                           direction, version, version, kBigEndian};
      // The instance was opened only to read the version; closing it before the list grows means
      // an exception there cannot leave it open.
      qt::CloseComponent(instance);
      // Stops a format listed twice from adding the same rule twice. When vendor is kAnyVendor, a
      // rule of any vendor with the same codec, direction and version already counts as present.
      if (FindRule(rules, rule) == nullptr) rules.push_back(rule);
    }
  }
}

void QTDepthRules::ApplyFileRule(const CodecRule& row) {
  // Only the first rule the row matches changes; a row never adds a rule.
  if (CodecRule* rule = FindRule(rules, row)) {
    // The row's range replaces the rule's and so affects later rows. A rule for 0x10002..0x10002
    // hit by a row for 0..0x20000 becomes 0..0x20000, and a following row for 0x10000..0x1FFFF no
    // longer matches it.
    rule->versionLow = row.versionLow;
    rule->versionHigh = row.versionHigh;
    rule->status = row.status;
  }
}

void QTDepthRules::Clear() { rules.clear(); }

// With versionLow -1 in the key, versions are ignored and the earliest rule for the codec, vendor,
// platform and direction decides.
std::int32_t QTDepthRules::Evaluate(const CodecRule& key) const {
  const CodecRule* rule = FindRule(rules, key);
  return rule != nullptr ? rule->status : kNotAllowed;
}

void QTDepthRules::WriteDefaultFile(quillon::filesupport::File& file) {
  rulefile::WriteDefaultFile<QTDepthRules>(file);
}

bool QTDepthRules::LoadFile(quillon::filesupport::File& file) {
  return rulefile::LoadFile<QTDepthRules, QTDepthRulesParser>(*this, file);
}

void QTDepthRules::QTDepthRulesParser::StartElement(
    const std::u16string& name, const std::map<std::u16string, std::u16string>& attributes) {
  if (rulefile::ReadBeforeRoot(name, attributes, kRootElement, kVersion, rootAccepted, versionMismatch)) return;
  if (name != u"QTCodec") return;
  CodecRule row;
  const bool valid = rulefile::ReadRowFields(attributes, false, row);
  const std::u16string* status = rulefile::Find(attributes, u"status");
  // A row without a status, or with one not spelled exactly like the three words below, is dropped
  // whole, so the rule keeps its earlier range and status.
  if (status == nullptr) return;
  if (*status == u"native")
    row.status = kNativeEndian;
  else if (*status == u"big")
    row.status = kBigEndian;
  else if (*status == u"notallowed")
    row.status = kNotAllowed;
  else
    return;
  if (valid && owner != nullptr) owner->ApplyFileRule(row);
}

}  // namespace reelwick
