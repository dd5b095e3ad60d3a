/*
 * Decides whether a stored rule answers a key, and searches a list in order for the first that
 * does; lookups, duplicate checks and rule file rows share this one test.
 */
#include "plugin/rules/FindRule.h"

namespace reelwick {

bool RuleMatches(const CodecRule& rule, const CodecRule& key) {
  if (rule.codec != key.codec) return false;
  if (rule.vendor != key.vendor && key.vendor != kAnyVendor) return false;
  if (rule.platform != key.platform) return false;
  if (rule.direction != key.direction) return false;
  if (key.versionLow == -1) return true;
  // The key's range must enclose the rule's: a rule for 5..5 answers the key 0..9, but a rule for
  // 0..9 does not answer the key 5..5.
  return rule.versionLow >= key.versionLow && rule.versionHigh <= key.versionHigh;
}

const CodecRule* FindRule(const std::vector<CodecRule>& rules, const CodecRule& key) {
  for (const auto& rule : rules) {
    if (RuleMatches(rule, key)) return &rule;
  }
  return nullptr;
}

// Same search for callers that change the rule found; the pointer goes stale once the vector
// reallocates.
CodecRule* FindRule(std::vector<CodecRule>& rules, const CodecRule& key) {
  for (auto& rule : rules) {
    if (RuleMatches(rule, key)) return &rule;
  }
  return nullptr;
}

}  // namespace reelwick
