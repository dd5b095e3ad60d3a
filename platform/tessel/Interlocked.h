#pragma once
#include <cstdint>

namespace Tessel {

// Windows-style interlocked operations on a 32-bit word: each returns the
// value after the change (Increment, Decrement) or the previous value
// (Exchange), and is a full barrier.
std::int32_t InterlockedIncrement(volatile std::int32_t* value);
std::int32_t InterlockedDecrement(volatile std::int32_t* value);
std::int32_t InterlockedExchange(volatile std::int32_t* target, std::int32_t value);

void Sleep(std::uint32_t milliseconds);

// (number * numerator) / denominator with a 64-bit intermediate, rounded half
// away from zero; -1 when the denominator is 0 or the result does not fit in
// 32 bits, as the Windows call answers.
std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator);

}  // namespace Tessel
