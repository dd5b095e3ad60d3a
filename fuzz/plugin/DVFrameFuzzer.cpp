// Arbitrary bytes as a DV frame: every query must stay inside the buffer,
// whatever the header claims. The bytes live in a heap block of exactly
// their size, so the address sanitizer sees any read past the end.
#include <cstdint>
#include <cstring>
#include <memory>

#include "plugin/dv/CDVFrame.h"
#include "plugin/video/Is525LineFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 600000) return 0;
  std::unique_ptr<std::uint8_t[]> frame(new std::uint8_t[size == 0 ? 1 : size]);
  if (size > 0) std::memcpy(frame.get(), data, size);
  const auto length = static_cast<std::int32_t>(size);
  reelwick::CDVFrame parsed(frame.get(), length);
  std::int32_t a = 0, b = 0, c = 0;
  parsed.GetRecordingTime(&a, &b, &c);
  parsed.GetRecordingDate(&a, &b, &c);
  parsed.GetDisplayFormat(&a);
  bool advanced = false;
  parsed.FindPulldownPack(&advanced);
  parsed.GetPulldownPhase();
  reelwick::Is525LineFrame(frame.get(), length);
  return 0;
}
