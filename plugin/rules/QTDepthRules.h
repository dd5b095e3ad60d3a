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

// Which image codecs may hand over 64-bit ARGB ('b64a') pixels, and in which
// byte order their 16-bit components arrive. Filled from the codec
// components the movie toolbox reports, then corrected by the deep colour
// rule file in the maker's shared "Common" folder.
//
// Status of a rule: 0 not allowed, 1 big endian, 2 native endian.
class QTDepthRules {
 public:
  static constexpr std::int32_t kNotAllowed = 0;
  static constexpr std::int32_t kBigEndian = 1;
  static constexpr std::int32_t kNativeEndian = 2;

  static constexpr const char16_t* kFileName = u"StratavueQTDepthRulesMk4.xml";
  static constexpr const char16_t* kRootElement = u"StratavueQTDepthRules";
  static constexpr const char16_t* kVersion = u"8";

  // Builds the whole set: codecs first, then the rule file (written from the
  // built-in default when it is missing, replaced by it when it carries
  // another version). A file failure ends the building quietly with the
  // rules gathered so far.
  QTDepthRules();
  virtual ~QTDepthRules();

  QTDepthRules(const QTDepthRules&) = delete;
  QTDepthRules& operator=(const QTDepthRules&) = delete;

  // 'imdc' adds decompressors (direction 0), 'imco' compressors (direction 1):
  // every codec whose 'cpix' resource lists 'b64a', except 'raw ', as a big
  // endian rule for its component version.
  void AddQuickTimeCodecs(std::uint32_t componentType);
  // A valid row of the rule file changes the first rule it matches; it never
  // adds a rule.
  void ApplyFileRule(const CodecRule& row);
  void Clear();
  // The status of the first rule matching key, or 0 (not allowed).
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

  class QTDepthRulesParser : public quillon::xml::AbstractParseHandler {
   public:
    explicit QTDepthRulesParser(QTDepthRules* rules) : owner(rules) {}
    void StartElement(const std::u16string& name,
                      const std::map<std::u16string, std::u16string>& attributes) override;

    bool rootAccepted = false;
    bool versionMismatch = false;
    QTDepthRules* owner;  // not owned
  };

 private:
  std::vector<CodecRule> rules;
};

}  // namespace reelwick
