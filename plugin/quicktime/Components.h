#pragma once
#include <cstdint>

#include "media/components/ComponentRegistry.h"
#include "plugin/quicktime/Types.h"

// The component manager calls of the plug-in.
namespace reelwick::qt {

// A component is named by the registry's id; 0 is "none".
using Component = media::ComponentId;
using ComponentDescription = media::ComponentDescription;

// Component flag of a component that is registered but unusable here.
constexpr std::uint32_t cmpIsMissing = media::kComponentIsMissing;

// The next component after `after` (0: from the first) that matches
// `looking`; 0 when none is left or `looking` is null.
Component FindNextComponent(Component after, const ComponentDescription* looking);

}  // namespace reelwick::qt
