#pragma once
#include <vector>

#include "plugin/rules/CodecRule.h"

namespace reelwick {

// Whether `rule` answers `key`: same codec, platform and direction; the same
// vendor unless the key asks for any ('****' on the key side only); and
// either the key's versionLow is -1 or the rule's version range lies inside
// the key's (signed comparison).
bool RuleMatches(const CodecRule& rule, const CodecRule& key);

// The first rule of the list that matches key, or null.
const CodecRule* FindRule(const std::vector<CodecRule>& rules, const CodecRule& key);
CodecRule* FindRule(std::vector<CodecRule>& rules, const CodecRule& key);

}  // namespace reelwick
