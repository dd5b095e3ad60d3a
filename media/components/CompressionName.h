#pragma once
#include <cstdint>

namespace media {

// The display name of a compression type the engine knows: an image codec's
// name as the codec list shows it, or a sound format's (every format a sound
// description may name and the engine reads or decodes). Null for a type the
// engine does not know. An image codec wins where a type is both ('raw ').
const char* CompressionName(std::uint32_t type);

}  // namespace media
