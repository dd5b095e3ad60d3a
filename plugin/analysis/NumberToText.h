#pragma once
#include <cstdint>
#include <string>

namespace reelwick {

// A number as the report prints it: at most `digits` decimals, cut rather
// than rounded, trailing zeros dropped (the host library's number text, in
// 8 bits).
std::string NumberToText(double value, std::int32_t digits);

}  // namespace reelwick
