#pragma once
#include <cstdint>

namespace reelwick {

class Reelwick;

// Tells the host whether the object's file is an MPEG-4 or 3GPP file by its
// extension: 20 for ".mp4" and ".3gp" in any letter case, else 0 (also for
// a path without extension). param1 is a host::ExtensionRecord, of which
// only the object is read. Takes no lock.
std::int32_t SelCheckExtension(Reelwick* object, void* param1);

}  // namespace reelwick
