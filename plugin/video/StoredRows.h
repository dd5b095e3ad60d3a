#pragma once
#include <cstdint>

namespace reelwick {

// Whether a stored 4:2:2 sample ('2vuy', 'UYVY' or 'v210' rows) of `size`
// bytes can be a `width` x `height` picture: rows of one length, each at
// least a picture row long and longer by at most kStoredRowPadding bytes
// or a quarter of the row (writers align rows, and a picture may be
// stored a little wider than it is shown; a sample that holds a picture of
// another size, or a part of one, is not this picture). True for other
// codecs, whose samples are not rows. `sourceRowBytes` receives the
// stored row length.
bool StoredRowsFit(std::uint32_t codec, std::int32_t width, std::int32_t height, std::int64_t size,
                   std::int64_t* sourceRowBytes = nullptr);

constexpr std::int64_t kStoredRowPadding = 128;

}  // namespace reelwick
