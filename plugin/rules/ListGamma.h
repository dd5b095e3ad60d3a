#pragma once
#include <string>

#include "platform/quillon/Console.h"

namespace reelwick::qt::commands {

constexpr const char16_t* kListGammaName = u"qt.listgamma";
constexpr const char16_t* kListGammaHelp =
    u"qt.listgamma - Lists the gamma rules from quicktime including our xml modifications.";

// Makes the console command that lists the gamma rules as they would be
// built now.
quillon::console::Command* CreateListGamma(const std::u16string& name, const std::u16string& help);

}  // namespace reelwick::qt::commands
