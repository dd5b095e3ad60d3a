#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/FrameBuffers.h"

// Turning a host frame into what the tool writes: its picture bytes as a
// host reads them (top row first, no row padding), their MD5, and PNG.
namespace reelwick::tool {

// The picture's bytes as rows in the frame's own memory, in the order a
// host reads them: for a BGRA picture (stored bottom row first) its rows top
// first, width x 4 (8-bit) or width x 8 (16-bit) bytes each; for the 4:2:2
// layouts the bytes each row holds; for a buffer that is one block (a
// stored DV frame) the whole block as one row. Valid while the frame is.
using PictureRows = std::vector<std::span<const std::uint8_t>>;
void RowsOf(const refhost::FrameBuffer& frame, PictureRows& rows);

// Those rows one after the other.
std::vector<std::uint8_t> PictureBytes(const refhost::FrameBuffer& frame);

// Lower-case hexadecimal MD5 of the rows' bytes, one after the other.
std::string Md5Hex(const PictureRows& rows);

// Writes the rows' bytes one after the other to `fd`, straight from the
// frame's memory. False when the system refuses a write.
bool WriteRows(int fd, const PictureRows& rows);

// Keeps the memory of freed frame-sized blocks in the process for the next
// frame, for a process about to pull a run of frames. A host makes a frame
// buffer for each frame and frees it soon after; glibc hands blocks that
// large back to the system as soon as they are freed and faults fresh
// zeroed pages in for the next one, which costs more than drawing or
// copying the frame. The limits stay fixed, so the process holds at most a
// few frames' worth more than it uses at once.
void KeepFrameMemory();

// Whether the tool writes the frame as a picture (the BGRA formats) rather
// than as raw bytes.
bool IsBGRAFormat(std::uint32_t hostFormat);

// Writes a BGRA frame as PNG (8 or 16 bits a component as the frame has
// them, alpha kept, top row first). False with a message on failure.
bool WritePng(const refhost::FrameBuffer& frame, const std::string& path, std::string& message);

}  // namespace reelwick::tool
