#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/FrameBuffers.h"

extern "C" {
struct AVFrame;
}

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

// Whether the frame holds drawn pixels (the BGRA formats) rather than
// stored samples.
bool IsBGRAFormat(std::uint32_t hostFormat);

// The frame as a picture to look at, top row first, in full-range RGB:
// a BGRA frame as it is (RGBA, 8 or 16 bits a component), a stored DV,
// '2vuy' or 'v210' frame decoded by libavcodec and converted with the
// matrix the engine draws such a picture with (BT.601 up to 576 lines,
// BT.709 above), 8-bit RGB or, for 10-bit samples, 16-bit. Null with a
// message for a format the tool cannot draw.
struct AVFrameFree {
  void operator()(AVFrame* frame) const;
};
using PicturePtr = std::unique_ptr<AVFrame, AVFrameFree>;
PicturePtr FramePicture(const refhost::FrameBuffer& frame, std::string& message);

// A picture as PNG bytes. False with a message on failure.
bool EncodePng(const AVFrame& picture, std::vector<std::uint8_t>& png, std::string& message);

// Writes the bytes to `path`, or to standard output when it is "-". False
// with a message naming the file when the system refuses.
bool WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes, std::string& message);

// Writes the frame as PNG (FramePicture, then EncodePng) to `path` or
// standard output ("-"). False with a message on failure.
bool WritePng(const refhost::FrameBuffer& frame, const std::string& path, std::string& message);

}  // namespace reelwick::tool
