#pragma once
#include "platform/quillon/Dir.h"

namespace reelwick {

// Where the rule files live: the folder "Common" two levels above the host's
// preference folder, shared by the maker's applications.
quillon::filesupport::Dir RuleFolder();

}  // namespace reelwick
