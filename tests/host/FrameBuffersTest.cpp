/*
 * Exercises the reference host's frame buffers through the suites the plug-in gets from the
 * broker: layout, alignment, zero filling, reference counts, error codes and use from several
 * threads. Frames are made with the creator suite, queried through vpix and vpix2, and given back
 * with releaseFrame, while FrameBuffers::Instance() lets a test look behind the handle. That
 * registry is shared by all the tests, so the fixture compares its live count before and after
 * each one, and a test must give back every reference it holds. Expected sizes come from
 * hand-worked tables and from libavutil and libavcodec.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/dv_profile.h>
#include <libavutil/imgutils.h>
}

#include "AcquiredSuites.h"
#include "host/FrameBuffers.h"
#include "plugin/hostsdk/FourCC.h"

namespace reelwick::hosttest {
namespace {

using refhost::FrameBuffer;
using refhost::FrameBuffers;

// A handle no host call should ever write, to see that failed calls leave
// their out pointers alone.
host::VPixHandle Sentinel() { return reinterpret_cast<host::VPixHandle>(std::uintptr_t{0x5E5E5E50}); }

// Stops at the first byte that is not zero. A size of zero or less also answers true, so the size
// needs a check of its own.
bool AllZero(const std::uint8_t* bytes, std::int32_t size) {
  for (std::int32_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

class HostFrames : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test calls through a missing suite.
  // The legacy suite is not checked because no test in this file uses it.
  void SetUp() override {
    ASSERT_NE(suites.vpix, nullptr);
    ASSERT_NE(suites.vpix2, nullptr);
    ASSERT_NE(suites.creator, nullptr);
    // A baseline instead of an assumed zero, so that buffers alive before the test do not count
    // against it.
    liveBefore = FrameBuffers::Instance().LiveCount();
  }
  void TearDown() override {
    // Armed faults outlive the fixture object. One left over from a test that stopped early would
    // otherwise hit the next test's first creation.
    refhost::testing::ClearCreationFaults();
    EXPECT_EQ(FrameBuffers::Instance().LiveCount(), liveBefore) << "a test left buffers behind";
  }

  // A frame made the way the importer makes one: access 2, reserved 0, 0.
  host::VPixHandle Create(std::uint32_t format, std::int32_t width, std::int32_t height, std::uint32_t aspectNum = 1,
                          std::uint32_t aspectDen = 1) {
    // Starts as null so that a failed creation hands null to the caller. The checks below do not
    // stop the test, which is why callers test the handle again before using it.
    host::VPixHandle frame = nullptr;
    const std::int32_t result =
        suites.creator->createFrame(&frame, host::kVPixAccessWrite, format, width, height, 0, 0, aspectNum, aspectDen);
    EXPECT_EQ(result, 0);
    EXPECT_NE(frame, nullptr);
    return frame;
  }
  std::int32_t RowBytes(host::VPixHandle frame) {
    // Preset to a value no layout has. Zero would not do, since DV frames and raw buffers really
    // report 0 bytes per row.
    std::int32_t rowBytes = -1;
    EXPECT_EQ(suites.vpix->getRowBytes(frame, &rowBytes), 0);
    return rowBytes;
  }
  std::int32_t Size(host::VPixHandle frame) {
    std::int32_t size = -1;
    EXPECT_EQ(suites.vpix2->getSize(frame, &size), 0);
    return size;
  }
  char* Pixels(host::VPixHandle frame, std::int32_t access = host::kVPixAccessWrite) {
    char* pixels = nullptr;
    EXPECT_EQ(suites.vpix->getPixels(frame, access, &pixels), 0);
    return pixels;
  }

  // gtest builds a new fixture for each test, so the suites are acquired anew each time. A suite
  // the broker refuses stays null and is caught in SetUp.
  AcquiredSuites suites = AcquiredSuites::FromBroker();
  std::size_t liveBefore = 0;
};

// The rows and sizes of each host format, worked out by hand for sizes that
// show the rounding: odd widths, widths next to a 48-pixel group, one pixel.
TEST_F(HostFrames, EveryHostFormatGetsTheHostsRowsAndSize) {
  struct Case {
    const char format[5];
    std::int32_t width, height;
    std::int32_t rowBytes, size;
    bool bottomUp;
  };
  // Four-component rows are padded to 16 bytes: bgra 3 wide is 12 bytes, made 16, and Bgra at 8
  // bytes a pixel is 24, made 32. In uyvy two pixels share 4 bytes, so 5 pixels take 3 pairs, 12
  // bytes. v210 spends 128 bytes per started group of 48 pixels: 48 wide gives 128, 49 gives 256.
  // The planar kinds report the luma row only, but their size counts all planes: yv12 at 5x3 is 15
  // luma bytes plus two chroma planes of 3x2, 27 in all.
  const Case cases[] = {
      {"bgra", 3, 2, 16, 32, true},
      {"argb", 5, 3, 32, 96, true},
      {"vuya", 4, 1, 16, 16, true},
      {"Bgra", 3, 2, 32, 64, true},
      {"Argb", 1, 1, 16, 16, true},
      {"Vuya", 2, 3, 16, 48, true},
      {"BGra", 3, 2, 48, 96, true},
      {"ARgb", 1, 2, 16, 32, true},
      {"VUya", 5, 1, 80, 80, true},
      {"uyvy", 5, 2, 12, 24, false},
      {"uyv7", 1920, 1080, 3840, 4147200, false},
      {"v210", 48, 1, 128, 128, false},
      {"v210", 720, 486, 1920, 933120, false},
      {"v211", 49, 2, 256, 512, false},
      {"yv12", 5, 3, 5, 27, false},
      {"yvi2", 4, 4, 4, 24, false},
      {"yv17", 1, 1, 1, 3, false},
      {"yvi7", 720, 480, 720, 518400, false},
      {"dvn2", 720, 480, 0, 120000, false},
      {"dvp2", 720, 576, 0, 144000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::uint32_t format = HostFourCC(c.format);
    // An aspect ratio with unequal terms, so that swapping numerator and denominator would show.
    host::VPixHandle frame = Create(format, c.width, c.height, 10, 11);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(RowBytes(frame), c.rowBytes);
    EXPECT_EQ(Size(frame), c.size);

    const auto buffer = FrameBuffers::Instance().Find(frame);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->PixelFormat(), format);
    EXPECT_EQ(buffer->Width(), c.width);
    EXPECT_EQ(buffer->Height(), c.height);
    EXPECT_EQ(buffer->AspectNum(), 10u);
    EXPECT_EQ(buffer->AspectDen(), 11u);
    EXPECT_EQ(buffer->Access(), host::kVPixAccessWrite);
    EXPECT_EQ(buffer->BottomUp(), c.bottomUp);

    // The pixel address is the buffer's first byte whatever the access,
    // which for a bottom-up picture is its bottom row.
    char* pixels = Pixels(frame, host::kVPixAccessStored);
    EXPECT_EQ(Pixels(frame, host::kVPixAccessWrite), pixels);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(pixels), buffer->Data());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pixels) % FrameBuffer::kPictureAlignment, 0u);
    EXPECT_TRUE(AllZero(buffer->Data(), buffer->Size())) << "a new buffer must be zero-filled";
    // Every byte the host claims is the caller's to write, the importer's
    // top row at address + (height - 1) x rowBytes included (the sanitizers
    // catch a buffer smaller than its size).
    std::memset(pixels, 0xA5, static_cast<std::size_t>(buffer->Size()));
    EXPECT_EQ(suites.vpix->releaseFrame(frame), 0);
  }
}

// The rows a general image library gives the same layouts: libavutil with
// rows aligned to 16 bytes for the packed RGB kinds, unpadded for 4:2:2 and
// the planar 4:2:0 kind, over widths and heights that cover every rounding.
TEST_F(HostFrames, RowsAndSizesAgreeWithLibavutil) {
  struct Peer {
    const char format[5];
    AVPixelFormat peer;
    int align;
  };
  const Peer peers[] = {
      {"bgra", AV_PIX_FMT_BGRA, 16},   {"argb", AV_PIX_FMT_ARGB, 16},   {"Bgra", AV_PIX_FMT_BGRA64LE, 16},
      {"uyvy", AV_PIX_FMT_UYVY422, 1}, {"uyv7", AV_PIX_FMT_UYVY422, 1}, {"yv12", AV_PIX_FMT_YUV420P, 1},
      {"yvi7", AV_PIX_FMT_YUV420P, 1},
  };
  for (const Peer& p : peers) {
    // Widths on both sides of the padding steps, odd and even. The heights matter for the planar
    // kinds, where an odd count of rows rounds the chroma up: 3 luma rows need 2 chroma rows.
    for (int width = 1; width <= 67; ++width) {
      for (int height = 1; height <= 4; ++height) {
        SCOPED_TRACE(std::string(p.format) + " " + std::to_string(width) + "x" + std::to_string(height));
        int linesizes[4] = {};
        ASSERT_GE(av_image_fill_linesizes(linesizes, p.peer, width), 0);
        // Rounds libavutil's bare row up to the alignment: bgra 3 wide has 12 bytes, and (12 + 15)
        // / 16 * 16 is 16. With an alignment of 1 the row stays as it is.
        const int peerRow = (linesizes[0] + p.align - 1) / p.align * p.align;
        const int peerSize = av_image_get_buffer_size(p.peer, width, height, p.align);
        host::VPixHandle frame = Create(HostFourCC(p.format), width, height);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(RowBytes(frame), peerRow);
        EXPECT_EQ(Size(frame), peerSize);
        suites.vpix->releaseFrame(frame);
      }
    }
  }
}

// libavcodec's v210 encoder writes rows of exactly the host's stride, so a
// frame it encodes is as long as the host's buffer of that size.
TEST_F(HostFrames, V210RowsAgreeWithLibavcodecsEncoder) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_V210);
  ASSERT_NE(codec, nullptr);
  // The encoder takes even widths only; odd ones are in the table above.
  const char formats[][5] = {"v210", "v211"};
  // The widths sit just below, on and just above multiples of 48: 46 and 48 need 128 bytes a row,
  // 50, 94 and 96 need 256, and 98 needs 384.
  for (int width : {2, 46, 48, 50, 94, 96, 98, 720, 1280}) {
    SCOPED_TRACE(width);
    const int height = 2;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVFrame* picture = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    ASSERT_TRUE(context && picture && packet);
    // avcodec_open2 takes size, pixel format and time base from the context, so they must be set
    // before it. Likewise av_frame_get_buffer further down sizes the planes from the frame's own
    // fields.
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_YUV422P10LE;
    context->time_base = AVRational{1, 25};
    ASSERT_EQ(avcodec_open2(context, codec, nullptr), 0);
    picture->format = context->pix_fmt;
    picture->width = width;
    picture->height = height;
    ASSERT_EQ(av_frame_get_buffer(picture, 0), 0);
    // The planes do not come with defined contents, so they are cleared before encoding. In 4:2:2
    // the chroma planes are as tall as the luma plane, which is why one height serves all three.
    for (int plane = 0; plane < 3; ++plane) {
      std::memset(picture->data[plane], 0, static_cast<std::size_t>(picture->linesize[plane]) * height);
    }
    ASSERT_EQ(avcodec_send_frame(context, picture), 0);
    ASSERT_EQ(avcodec_receive_packet(context, packet), 0);

    for (const auto& format : formats) {
      host::VPixHandle frame = Create(HostFourCC(format), width, height);
      ASSERT_NE(frame, nullptr);
      // Multiplying the host's row by the height must give the whole packet: at width 50 that is
      // 256 * 2, or 512 bytes, with nothing before or after the rows.
      EXPECT_EQ(RowBytes(frame) * height, packet->size) << format;
      EXPECT_EQ(Size(frame), packet->size) << format;
      suites.vpix->releaseFrame(frame);
    }
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&context);
  }
}

// A stored DV frame is one block as long as libavcodec's DV profile of that
// system says, whatever the picture's size; it has no rows.
TEST_F(HostFrames, DVBuffersHoldOneStoredFrameOfTheProfilesSize) {
  struct Case {
    const char format[5];
    int width, height;
    AVPixelFormat sampling;
    AVRational rate;
  };
  // The sampling tells dvn2 from dvn5, which share size and rate, and the rate tells dvn7 from
  // dvp7, which share size and sampling. Without either field the profile lookup could not
  // separate these pairs.
  const Case cases[] = {
      {"dvn2", 720, 480, AV_PIX_FMT_YUV411P, {30000, 1001}},
      {"dvp2", 720, 576, AV_PIX_FMT_YUV420P, {25, 1}},
      {"dvn5", 720, 480, AV_PIX_FMT_YUV422P, {30000, 1001}},
      {"dvp5", 720, 576, AV_PIX_FMT_YUV422P, {25, 1}},
      // DVCPRO HD stores its pictures horizontally subsampled.
      {"dvn1", 1280, 1080, AV_PIX_FMT_YUV422P, {30000, 1001}},
      {"dvp1", 1440, 1080, AV_PIX_FMT_YUV422P, {25, 1}},
      {"dvn7", 960, 720, AV_PIX_FMT_YUV422P, {60000, 1001}},
      {"dvp7", 960, 720, AV_PIX_FMT_YUV422P, {50, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const AVDVProfile* profile = av_dv_codec_profile2(c.width, c.height, c.sampling, c.rate);
    ASSERT_NE(profile, nullptr);
    // The second size, 1x1, shows that the buffer's length comes from the format alone: a
    // one-pixel dvn2 frame still takes the full 120000 bytes.
    for (const auto& [width, height] : {std::pair{c.width, c.height}, std::pair{1, 1}}) {
      host::VPixHandle frame = Create(HostFourCC(c.format), width, height);
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(Size(frame), profile->frame_size);
      EXPECT_EQ(RowBytes(frame), 0);
      std::memset(Pixels(frame), 0x3C, static_cast<std::size_t>(profile->frame_size));
      suites.vpix->releaseFrame(frame);
    }
  }
}

TEST_F(HostFrames, BadRequestsAnswerACodeAndLeaveTheOutPointerAlone) {
  struct Case {
    std::uint32_t format;
    std::int32_t width, height, access;
    std::int32_t code;
  };
  // The size limit has to hold without wrapping. bgra at 16384x16385 is 65536 bytes a row, one row
  // more than 1 GiB. v210 at INT32_MAX x 1 needs 44739243 groups of 128 bytes, more than 32 bits
  // can hold, and VUya at INT32_MAX both ways would overflow even 64 bits, yet each must be
  // refused as bad dimensions and not come out as some small size.
  const Case cases[] = {
      {0, 16, 16, 2, refhost::kVPixUnknownFormat},
      {HostFourCC("BGRA"), 16, 16, 2, refhost::kVPixUnknownFormat},
      {HostFourCC("2vuy"), 16, 16, 2, refhost::kVPixUnknownFormat},
      // QuickTime's byte order for a host format is another code altogether.
      {QTFourCC("uyvy"), 16, 16, 2, refhost::kVPixUnknownFormat},
      {QTFourCC("v210"), 16, 16, 2, refhost::kVPixUnknownFormat},
      {QTFourCC("dvn2"), 720, 480, 2, refhost::kVPixUnknownFormat},
      {HostFourCC("bgra"), 0, 16, 2, refhost::kVPixBadDimensions},
      {HostFourCC("bgra"), 16, 0, 2, refhost::kVPixBadDimensions},
      {HostFourCC("uyvy"), -2, 16, 2, refhost::kVPixBadDimensions},
      {HostFourCC("dvn2"), 720, -480, 2, refhost::kVPixBadDimensions},
      {HostFourCC("bgra"), 16384, 16385, 2, refhost::kVPixBadDimensions},  // just above 1 GiB
      {HostFourCC("VUya"), INT32_MAX, INT32_MAX, 2, refhost::kVPixBadDimensions},
      {HostFourCC("v210"), INT32_MAX, 1, 2, refhost::kVPixBadDimensions},
      {HostFourCC("yv12"), 65536, 16385, 2, refhost::kVPixBadDimensions},
      {HostFourCC("bgra"), 16, 16, 1, refhost::kVPixBadParameter},
      {HostFourCC("bgra"), 16, 16, -1, refhost::kVPixBadParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    host::VPixHandle frame = Sentinel();
    EXPECT_EQ(suites.creator->createFrame(&frame, c.access, c.format, c.width, c.height, 0, 0, 1, 1), c.code);
    EXPECT_EQ(frame, Sentinel());
  }
  EXPECT_EQ(suites.creator->createFrame(nullptr, 2, HostFourCC("bgra"), 16, 16, 0, 0, 1, 1),
            refhost::kVPixBadParameter);
  // The largest picture the host makes is still made.
  host::VPixHandle frame = Create(HostFourCC("dvp1"), INT32_MAX, INT32_MAX);
  // A DV frame's length does not depend on its sides, so INT32_MAX both ways stays under the
  // limit. The sides must still be positive, as the refused dvn2 case with height -480 shows.
  EXPECT_EQ(suites.vpix->releaseFrame(frame), 0);
}

TEST_F(HostFrames, RawBuffersHonourEveryPowerOfTwoAlignment) {
  for (std::int32_t alignment = 1; alignment <= 65536; alignment *= 2) {
    // None of the larger sizes is a multiple of the bigger alignments, so a buffer whose length
    // was rounded up to its alignment would fail the size check below.
    for (std::int32_t size : {1, 100, 4097}) {
      SCOPED_TRACE(std::to_string(alignment) + " " + std::to_string(size));
      host::VPixHandle buffer = Sentinel();
      ASSERT_EQ(suites.creator->createRawBuffer(&buffer, host::kVPixAccessWrite, size, alignment), 0);
      ASSERT_NE(buffer, Sentinel());
      char* bytes = Pixels(buffer);
      const auto address = reinterpret_cast<std::uintptr_t>(bytes);
      EXPECT_EQ(address % static_cast<std::uintptr_t>(alignment), 0u);
      // A floor that holds even when the caller asks for an alignment of 1.
      EXPECT_EQ(address % FrameBuffer::kMinimumAlignment, 0u);
      EXPECT_EQ(Size(buffer), size);
      EXPECT_EQ(RowBytes(buffer), 0);
      EXPECT_TRUE(AllZero(reinterpret_cast<std::uint8_t*>(bytes), size));
      std::memset(bytes, 0x5A, static_cast<std::size_t>(size));
      EXPECT_TRUE(FrameBuffers::Instance().Find(buffer)->IsRaw());
      EXPECT_EQ(suites.vpix->releaseFrame(buffer), 0);
    }
  }
  struct Bad {
    std::int32_t size, alignment, access;
  };
  // The alignment must be a positive power of two within a limit. 48 is a multiple of 16 but has
  // two bits set, 1 << 25 is a power of two but too large, and INT32_MIN has a single bit set, so
  // a bare bit test would let it through without a look at the sign. The size (1 << 30) + 1 is one
  // byte over 1 GiB.
  const Bad bad[] = {{0, 16, 2},  {-1, 16, 2},   {(1 << 30) + 1, 16, 2}, {16, 0, 2},         {16, -16, 2}, {16, 3, 2},
                     {16, 48, 2}, {16, 4097, 2}, {16, 1 << 25, 2},       {16, INT32_MIN, 2}, {16, 16, 1},  {16, 16, 7}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(std::to_string(b.size) + " " + std::to_string(b.alignment) + " " + std::to_string(b.access));
    host::VPixHandle buffer = Sentinel();
    EXPECT_EQ(suites.creator->createRawBuffer(&buffer, b.access, b.size, b.alignment), refhost::kVPixBadParameter);
    EXPECT_EQ(buffer, Sentinel());
  }
  EXPECT_EQ(suites.creator->createRawBuffer(nullptr, 2, 16, 16), refhost::kVPixBadParameter);
}

TEST_F(HostFrames, TheLastReferenceFreesTheBuffer) {
  FrameBuffers& buffers = FrameBuffers::Instance();
  host::VPixHandle frame = Create(HostFourCC("bgra"), 64, 8);
  ASSERT_NE(frame, nullptr);
  // The creator's handle counts as the first reference. Retain makes it 2, and the two releases
  // below bring it to 1 and then 0, where the buffer leaves the registry.
  EXPECT_EQ(buffers.References(frame), 1);
  EXPECT_EQ(buffers.LiveCount(), liveBefore + 1);
  ASSERT_EQ(buffers.Retain(frame), 0);
  EXPECT_EQ(buffers.References(frame), 2);

  std::memset(Pixels(frame), 0xFF, static_cast<std::size_t>(Size(frame)));
  EXPECT_EQ(suites.vpix->releaseFrame(frame), 0);
  // Still held by the second reference: the pixels are where they were.
  EXPECT_EQ(buffers.References(frame), 1);
  // The cast matters where char is signed: there the stored byte reads as -1 and would not equal
  // 0xFF.
  EXPECT_EQ(static_cast<unsigned char>(Pixels(frame)[0]), 0xFF);
  EXPECT_EQ(suites.vpix->releaseFrame(frame), 0);
  EXPECT_EQ(buffers.LiveCount(), liveBefore);
  EXPECT_EQ(buffers.Find(frame), nullptr);
  EXPECT_EQ(suites.vpix->releaseFrame(frame), refhost::kVPixUnknownHandle) << "one release too many";

  // Memory given back and handed out again comes back zeroed.
  host::VPixHandle again = Create(HostFourCC("bgra"), 64, 8);
  EXPECT_NE(again, frame) << "a handle is never reused";
  // The first frame was filled with 0xFF before its release, so if the allocator returns the same
  // block, any byte that was not cleared shows up here.
  EXPECT_TRUE(AllZero(buffers.Find(again)->Data(), Size(again)));
  EXPECT_EQ(suites.vpix->releaseFrame(again), 0);
}

TEST_F(HostFrames, CallsOnReleasedOrForeignHandlesAnswerACodeAndWriteNothing) {
  host::VPixHandle released = Create(HostFourCC("uyvy"), 8, 8);
  ASSERT_EQ(suites.vpix->releaseFrame(released), 0);
  host::VPixHandle newer = Create(HostFourCC("uyvy"), 8, 8);  // the registry has moved on
  int stranger = 0;
  // Four kinds of handle that name no live frame: null, one already released, the address of a
  // real object the host did not make, and an arbitrary number. The host has to look a handle up
  // before it reads through it, or the last two would touch foreign memory.
  const host::VPixHandle handles[] = {nullptr, released, reinterpret_cast<host::VPixHandle>(&stranger), Sentinel()};
  char untouchedPixels = 0;
  for (host::VPixHandle handle : handles) {
    SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(handle));
    char* pixels = &untouchedPixels;
    std::int32_t rowBytes = -7, size = -7;
    EXPECT_EQ(suites.vpix->getPixels(handle, host::kVPixAccessWrite, &pixels), refhost::kVPixUnknownHandle);
    EXPECT_EQ(suites.vpix->getRowBytes(handle, &rowBytes), refhost::kVPixUnknownHandle);
    EXPECT_EQ(suites.vpix2->getSize(handle, &size), refhost::kVPixUnknownHandle);
    // Refusing this must leave the other frames alone: the newer frame still has its one reference
    // at the end, where its own release succeeds.
    EXPECT_EQ(suites.vpix->releaseFrame(handle), refhost::kVPixUnknownHandle);
    EXPECT_EQ(FrameBuffers::Instance().Retain(handle), refhost::kVPixUnknownHandle);
    EXPECT_EQ(pixels, &untouchedPixels);
    EXPECT_EQ(rowBytes, -7);
    EXPECT_EQ(size, -7);
  }
  EXPECT_EQ(stranger, 0);
  // A live handle with a bad argument is refused the same way.
  char* pixels = &untouchedPixels;
  EXPECT_EQ(suites.vpix->getPixels(newer, 1, &pixels), refhost::kVPixBadParameter);
  EXPECT_EQ(pixels, &untouchedPixels);
  EXPECT_EQ(suites.vpix->getPixels(newer, 2, nullptr), refhost::kVPixBadParameter);
  EXPECT_EQ(suites.vpix->getRowBytes(newer, nullptr), refhost::kVPixBadParameter);
  EXPECT_EQ(suites.vpix2->getSize(newer, nullptr), refhost::kVPixBadParameter);
  EXPECT_EQ(suites.vpix->releaseFrame(newer), 0);
}

// The seams stand for a host failing a request it would grant: they are
// taken by the next good request of their kind, once.
TEST_F(HostFrames, CreationFaultsApplyToTheNextGoodRequestOnly) {
  FrameBuffers& buffers = FrameBuffers::Instance();
  host::VPixHandle frame = Sentinel();
  refhost::testing::FailNextFrameCreation(-77);
  // Arguments are checked before the armed fault is looked at. This request fails with its own
  // code and leaves the fault waiting for the next valid one.
  EXPECT_EQ(suites.creator->createFrame(&frame, 2, HostFourCC("bgrx"), 4, 4, 0, 0, 1, 1), refhost::kVPixUnknownFormat);
  host::VPixHandle raw = Sentinel();
  ASSERT_EQ(suites.creator->createRawBuffer(&raw, 2, 64, 64), 0) << "a frame fault is not a raw-buffer fault";
  EXPECT_EQ(suites.vpix->releaseFrame(raw), 0);
  EXPECT_EQ(suites.creator->createFrame(&frame, 2, HostFourCC("bgra"), 4, 4, 0, 0, 1, 1), -77);
  EXPECT_EQ(frame, Sentinel());
  EXPECT_EQ(buffers.LiveCount(), liveBefore);

  refhost::testing::NullNextFrameCreation();
  // A success code with a null handle. The out pointer is written this time, from the sentinel to
  // null, so a caller must test the handle as well as the result.
  EXPECT_EQ(suites.creator->createFrame(&frame, 2, HostFourCC("dvp2"), 720, 576, 0, 0, 1, 1), 0);
  EXPECT_EQ(frame, nullptr);
  EXPECT_EQ(buffers.LiveCount(), liveBefore);

  frame = Create(HostFourCC("dvp2"), 720, 576);  // the fault was used up
  EXPECT_EQ(suites.vpix->releaseFrame(frame), 0);

  refhost::testing::FailNextRawBufferCreation(5);  // not negative: made a failure all the same
  raw = Sentinel();
  // The value passed in was 5, so only the sign is checked and not the exact code. The same
  // request right after it succeeds, which shows that the fault was used up.
  EXPECT_LT(suites.creator->createRawBuffer(&raw, 2, 512, 512), 0);
  EXPECT_EQ(raw, Sentinel());
  ASSERT_EQ(suites.creator->createRawBuffer(&raw, 2, 512, 512), 0);
  EXPECT_EQ(suites.vpix->releaseFrame(raw), 0);
}

// Frames made, shared and dropped on many threads at once, as the plug-in's
// host threads and the asynchronous reader's completion threads do.
TEST_F(HostFrames, ConcurrentUseLeavesNothingLive) {
  FrameBuffers& buffers = FrameBuffers::Instance();
  host::VPixHandle shared = Create(HostFourCC("Bgra"), 32, 4);
  ASSERT_NE(shared, nullptr);
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  // The worker threads add their errors here, and the total is read only after all of them have
  // been joined.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it while earlier threads
    // run. Everything else is captured by reference and stays alive until the join below.
    threads.emplace_back([&, t] {
      const std::uint32_t formats[] = {HostFourCC("bgra"), HostFourCC("uyvy"), HostFourCC("v210"), HostFourCC("dvn2")};
      for (int round = 0; round < kRounds; ++round) {
        host::VPixHandle mine = nullptr;
        // Format and width vary by thread and round, so buffers of different lengths are made and
        // freed side by side: thread 1 in round 2 makes dvn2, 17 wide.
        if (suites.creator->createFrame(&mine, 2, formats[(t + round) % 4], 16 + t, 8, 0, 0, 1, 1) != 0) {
          ++failures;
          continue;
        }
        char* pixels = nullptr;
        std::int32_t size = 0;
        if (suites.vpix->getPixels(mine, 2, &pixels) != 0 || suites.vpix2->getSize(mine, &size) != 0) ++failures;
        // Each thread writes its own number over the full length. If two live buffers overlapped,
        // another thread's number could turn up in the last byte, which is read again below.
        std::memset(pixels, t, static_cast<std::size_t>(size));
        // Another holder's reference, given up on the way out.
        if (buffers.Retain(shared) != 0 || buffers.Retain(mine) != 0) ++failures;
        // The thread's own frame drops from 2 references to 1 and stays readable. The shared frame
        // loses only the reference taken just above and is held throughout by the main thread.
        if (suites.vpix->releaseFrame(mine) != 0 || suites.vpix->releaseFrame(shared) != 0) ++failures;
        if (static_cast<unsigned char>(pixels[size - 1]) != t) ++failures;  // still held once
        if (suites.vpix->releaseFrame(mine) != 0) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // Every Retain from the 8 x 300 rounds has been matched by a release, which leaves only the
  // reference from its creation.
  EXPECT_EQ(buffers.References(shared), 1);
  EXPECT_EQ(suites.vpix->releaseFrame(shared), 0);
  EXPECT_EQ(buffers.LiveCount(), liveBefore);
}

}  // namespace
}  // namespace reelwick::hosttest
