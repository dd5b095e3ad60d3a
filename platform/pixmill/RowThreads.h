#pragma once
#include <cstdint>
#include <functional>

namespace pixmill {

// Conversions of whole frames are bound by memory bandwidth, which one core
// cannot use up: a 1920x1080 frame takes about a millisecond on one thread
// and a fraction of that on four. The renderer keeps a few threads for the
// process that take bands of a large picture's rows.
//
// Calls `work` on consecutive bands of rows that together cover [0, rows),
// each row in exactly one band, and returns when all are done. The calling
// thread works a band itself. When the threads are busy with another
// caller's picture (the host converts on several threads), or there is
// only one band's worth of rows, everything runs on the calling thread.
// `bands` caps the count (the threads kept are at most three besides the
// caller).
void ForRowBands(std::int32_t rows, int bands, const std::function<void(std::int32_t first, std::int32_t end)>& work);

// How many bands ForRowBands would use for `rows` rows of `rowBytes` bytes:
// one below a few megabytes, where handing rows over costs more than it
// saves.
int RowBandsFor(std::int32_t rows, std::int64_t rowBytes);

}  // namespace pixmill
