#include "plugin/quicktime/Components.h"

namespace reelwick::qt {

Component FindNextComponent(Component after, const ComponentDescription* looking) {
  if (!looking) return 0;
  return media::ComponentRegistry::Instance().FindNext(after, *looking);
}

}  // namespace reelwick::qt
