#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/tessel/Module.h"

namespace reelwick {

// Resource type names and ids the plug-in itself looks up.
inline constexpr char16_t kTextResourceType[] = u"TEXT";
inline constexpr std::uint16_t kResourceLanguage = 1033;  // US English

// The resources compiled into the module, built from FileTypes.def: the table
// the load hook hands to Tessel::Module::Create. The table lives as long as
// the library; count receives its length (it may be null).
const Tessel::ResourceEntry* ModuleResources(std::size_t* count);

}  // namespace reelwick
