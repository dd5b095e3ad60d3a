#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/quillon/Xml.h"
#include "plugin/rules/CodecRule.h"

namespace quillon::filesupport {
class File;
}

namespace reelwick {

// Whether gamma is tagged for an image codec: on decoding, whether the gamma
// a movie carries is used; on encoding, whether output is tagged. Starts from
// every image codec component the movie toolbox has, each answering "do not
// tag"; the gamma rule file in the maker's shared "Common" folder switches
// chosen codecs to "tag".
//
// Status of a rule: 0 tag gamma, 1 do not tag gamma.
class QTGammaRules {
 public:
  static constexpr std::int32_t kTagGamma = 0;
  static constexpr std::int32_t kDoNotTagGamma = 1;

  static constexpr const char16_t* kFileName = u"StratavueQTGammaRulesMk4.xml";
  static constexpr const char16_t* kRootElement = u"StratavueQTGammaRules";
  static constexpr const char16_t* kVersion = u"7";

  // Builds the whole set: codecs first, then the rule file (written from the
  // built-in default when it is missing, replaced by it when it carries
  // another version). A file failure ends the building quietly with the
  // rules gathered so far.
  QTGammaRules();
  virtual ~QTGammaRules();

  QTGammaRules(const QTGammaRules&) = delete;
  QTGammaRules& operator=(const QTGammaRules&) = delete;

  // 'imdc' adds decompressors (direction 0), 'imco' compressors (direction 1):
  // every component of that type, as a "do not tag" rule for its version.
  void AddQuickTimeCodecs(std::uint32_t componentType);
  // A valid row of the rule file changes every rule it matches; it never adds
  // a rule.
  void ApplyFileRule(const CodecRule& row);
  void Clear();
  // The status of the first rule matching key, or 1 (do not tag).
  std::int32_t Evaluate(const CodecRule& key) const;

  // Writes the built-in document when the file does not exist yet.
  void WriteDefaultFile(quillon::filesupport::File& file);
  // False when the file is still missing after WriteDefaultFile, or when its
  // root element carried another version.
  bool LoadFile(quillon::filesupport::File& file);

  const std::vector<CodecRule>& Rules() const { return rules; }

  // The built-in rule file, byte for byte.
  static const std::string& DefaultDocument();

  // Live objects of this class, temporary ones included; the console command
  // is registered while it is above zero.
  static int instanceCount;

  class QTGammaRulesParser : public quillon::xml::AbstractParseHandler {
   public:
    explicit QTGammaRulesParser(QTGammaRules* rules) : owner(rules) {}
    void StartElement(const std::u16string& name,
                      const std::map<std::u16string, std::u16string>& attributes) override;

    bool rootAccepted = false;
    bool versionMismatch = false;
    QTGammaRules* owner;  // not owned
  };

 private:
  std::vector<CodecRule> rules;
};

}  // namespace reelwick
