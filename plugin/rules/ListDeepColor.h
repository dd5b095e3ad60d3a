#pragma once
#include <string>

#include "platform/quillon/Console.h"

namespace reelwick::qt::commands {

constexpr const char16_t* kListDeepColorName = u"qt.listdeep";
constexpr const char16_t* kListDeepColorHelp =
    u"qt.listdeep - Lists the deep color list from quicktime including our xml modifications.";

// Makes the console command that lists the deep colour rules as they would
// be built now.
quillon::console::Command* CreateListDeepColor(const std::u16string& name, const std::u16string& help);

}  // namespace reelwick::qt::commands
