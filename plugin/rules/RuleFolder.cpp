/*
 * Composes the folder's location from the preference folder; Build checks and creates it.
 */
#include "plugin/rules/RuleFolder.h"

namespace reelwick {

quillon::filesupport::Dir RuleFolder() {
  const auto shared = quillon::filesupport::Dir::PrefDir().Parent().Parent();
  return quillon::filesupport::Dir(shared, u"Common");
}

}  // namespace reelwick
