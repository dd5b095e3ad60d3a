#include "platform/framewell/PixelAspectRatio.h"

namespace FW {

// Constant-initialised, so they hold their values before any code that loads
// this library runs its own initialisers.
constinit const PixelAspectRatio kPixelAspectRatio_DVNTSC{10, 11};
constinit const PixelAspectRatio kPixelAspectRatio_DVNTSCWide{40, 33};
constinit const PixelAspectRatio kPixelAspectRatio_DVPAL{59, 54};
constinit const PixelAspectRatio kPixelAspectRatio_DVPALWide{118, 81};

}  // namespace FW
