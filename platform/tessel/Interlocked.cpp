/*
 * Offers atomic 32-bit operations through the compiler's sequentially consistent built-ins, a
 * blocking sleep, and a multiply-divide that rounds. The functions keep no state of their own.
 */
#include "platform/tessel/Interlocked.h"

#include <chrono>
#include <limits>
#include <thread>

namespace Tessel {

std::int32_t InterlockedIncrement(volatile std::int32_t* value) {
  return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

std::int32_t InterlockedDecrement(volatile std::int32_t* value) {
  return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

std::int32_t InterlockedExchange(volatile std::int32_t* target, std::int32_t value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

void Sleep(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator) {
  if (denominator == 0) return -1;
  // The product of two 32-bit factors is at most 2^62 in magnitude, so neither negating it nor
  // adding half the divisor can overflow 64 bits.
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const std::int64_t d = denominator;
  // Round half away from zero: bias the magnitude by half the divisor before
  // the truncating division, on the side of the result's sign.
  const bool negative = (product < 0) != (d < 0);
  const std::int64_t absProduct = product < 0 ? -product : product;
  const std::int64_t absD = d < 0 ? -d : d;
  // 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 * 1 / 2 gives -4.
  const std::int64_t magnitude = (absProduct + absD / 2) / absD;
  const std::int64_t result = negative ? -magnitude : magnitude;
  if (result > std::numeric_limits<std::int32_t>::max() ||
      result < std::numeric_limits<std::int32_t>::min()) {
    // -1 can also be a true quotient, so the answer alone does not prove a failure.
    return -1;
  }
  return static_cast<std::int32_t>(result);
}

}  // namespace Tessel
