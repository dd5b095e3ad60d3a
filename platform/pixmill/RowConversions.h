#pragma once
#include <cstddef>
#include <cstdint>

// One row's worth of each conversion the renderer performs. Source and
// destination need no alignment and must not overlap; `pixels` is the count
// of whole pixels to convert.
namespace pixmill {

// 8-bit B G R A <-> A R G B: the four bytes of every pixel in reverse order.
void ReverseComponents8(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels);

// The same for four native-endian 16-bit components.
void ReverseComponents16(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels);

// 8 to 16 bits, v * 32768 / 255 truncated, keeping the order of the
// components or reversing it.
void Widen8To16(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels);
void Widen8To16Reversed(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels);

// 16 to 8 bits, (v * 255 + 16384) / 32768 with values above 32768 taken as
// 32768, keeping the order of the components or reversing it.
void Narrow16To8(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels);
void Narrow16To8Reversed(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels);

// Packed R G B to B G R A with alpha 255.
void RgbToBgra8(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels);

}  // namespace pixmill
