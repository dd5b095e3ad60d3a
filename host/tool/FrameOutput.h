#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/FrameBuffers.h"

// Turning a host frame into what the tool writes: its picture bytes as a
// host reads them (top row first, no row padding), their MD5, and PNG.
namespace reelwick::tool {

// The picture's bytes: for a BGRA picture (stored bottom row first) its rows
// top first, width x 4 (8-bit) or width x 8 (16-bit) bytes each; for the
// 4:2:2 layouts the bytes each row holds; for a buffer that is one block (a
// stored DV frame) the whole block.
std::vector<std::uint8_t> PictureBytes(const refhost::FrameBuffer& frame);

// Lower-case hexadecimal MD5 of the bytes.
std::string Md5Hex(const std::vector<std::uint8_t>& bytes);

// Whether the tool writes the frame as a picture (the BGRA formats) rather
// than as raw bytes.
bool IsBGRAFormat(std::uint32_t hostFormat);

// Writes a BGRA frame as PNG (8 or 16 bits a component as the frame has
// them, alpha kept, top row first). False with a message on failure.
bool WritePng(const refhost::FrameBuffer& frame, const std::string& path, std::string& message);

}  // namespace reelwick::tool
