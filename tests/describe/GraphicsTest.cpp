#include <gtest/gtest.h>

#include <memory>

#include "media/graphics/GWorld.h"
#include "media/graphics/GraphicsPort.h"
#include "media/graphics/MovieDrawing.h"
#include "media/movie/Movie.h"

namespace media {
namespace {

// libswscale stores past the last pixel of a packed picture (a byte past the
// row for ARGB, whole vectors in its SIMD loops); the world's buffer must
// own the bytes it reaches, whatever the format and whether or not the rows
// end on their 16-byte boundary.
TEST(GWorld, PixelsOwnTheSlackAfterTheLastRow) {
  struct Case {
    std::uint32_t format;
    Rect bounds;
  };
  const Case cases[] = {
      {k32ARGBPixelFormat, {0, 0, 120, 160}},  // rows end exactly at the buffer's end
      {k24RGBPixelFormat, {0, 0, 3, 5}},
      {k64ARGBWorldFormat, {0, 0, 1, 1}},
      {k32ARGBPixelFormat, {7, 9, 8, 10}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GWorld> world;
    ASSERT_EQ(GWorld::Make(c.format, c.bounds, world), err::kNone);
    const std::size_t end = static_cast<std::size_t>(world->RowBytes()) * static_cast<std::size_t>(world->Height());
    std::uint8_t* slack = world->Pixels() + end;
    // Written and read back as a converter would: out of bounds without it.
    for (std::size_t i = 0; i < GWorld::kTailPadding; ++i) EXPECT_EQ(slack[i], 0) << c.format << " byte " << i;
    for (std::size_t i = 0; i < GWorld::kTailPadding; ++i) slack[i] = static_cast<std::uint8_t>(0xFF - i);
    for (std::size_t i = 0; i < GWorld::kTailPadding; ++i) ASSERT_EQ(slack[i], static_cast<std::uint8_t>(0xFF - i));
  }
}

TEST(GWorld, FormatsRowsAndRefusals) {
  struct Case {
    std::uint32_t format;
    Rect bounds;
    Result want;
    std::int32_t rowBytes;
  };
  const Case cases[] = {
      {k32ARGBPixelFormat, {0, 0, 480, 720}, err::kNone, 2880},
      {k64ARGBWorldFormat, {0, 0, 486, 720}, err::kNone, 5760},
      {k24RGBPixelFormat, {0, 0, 2, 5}, err::kNone, 16},  // 15 bytes, kept on 16
      {k32ARGBPixelFormat, {10, 20, 11, 21}, err::kNone, 16},
      {FourCC("2vuy"), {0, 0, 10, 10}, err::kParam, 0},
      {k32ARGBPixelFormat, {0, 0, 0, 10}, err::kParam, 0},
      {k32ARGBPixelFormat, {5, 5, 4, 10}, err::kParam, 0},
      {k64ARGBWorldFormat, {-32768, -32768, 32767, 32767}, err::kMemFull, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GWorld> world;
    EXPECT_EQ(GWorld::Make(c.format, c.bounds, world), c.want) << c.format;
    if (c.want != err::kNone) {
      EXPECT_EQ(world, nullptr);
      continue;
    }
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->RowBytes(), c.rowBytes);
    EXPECT_EQ(world->Width(), c.bounds.right - c.bounds.left);
    EXPECT_EQ(world->Height(), c.bounds.bottom - c.bounds.top);
    EXPECT_EQ(world->GetKind(), GraphicsPort::Kind::Offscreen);
    // Every byte of every row is there: write the last one.
    world->Pixels()[static_cast<std::size_t>(world->RowBytes()) * world->Height() - 1] = 0xAB;
    EXPECT_FALSE(world->Locked());
    world->Lock();
    world->Lock();
    world->Unlock();
    EXPECT_TRUE(world->Locked());
    world->Unlock();
    world->Unlock();  // an extra unlock stays harmless
    EXPECT_FALSE(world->Locked());
  }
}

TEST(GraphicsPort, OneWindowOnePort) {
  int windowA = 0, windowB = 0;
  EXPECT_EQ(AssociatePort(nullptr), nullptr);
  EXPECT_EQ(WindowPort(&windowA), nullptr);
  GraphicsPort* a = AssociatePort(&windowA);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(AssociatePort(&windowA), a);
  EXPECT_EQ(WindowPort(&windowA), a);
  EXPECT_EQ(a->window, &windowA);
  EXPECT_EQ(a->GetKind(), GraphicsPort::Kind::Window);
  GraphicsPort* b = AssociatePort(&windowB);
  EXPECT_NE(a, b);

  SetCurrentPort(a, MainDevice());
  GraphicsPort* port = nullptr;
  GraphicsDevice* device = nullptr;
  CurrentPort(&port, &device);
  EXPECT_EQ(port, a);
  EXPECT_EQ(device, MainDevice());

  // Forgetting the window drops its port, and it stops being current.
  ForgetWindowPort(&windowA);
  EXPECT_EQ(WindowPort(&windowA), nullptr);
  CurrentPort(&port, &device);
  EXPECT_EQ(port, nullptr);
  ForgetWindowPort(&windowB);
}

TEST(MovieDrawing, TargetsFollowPortsAndWorlds) {
  Movie movie;
  Movie other;
  EXPECT_EQ(GetMovieDrawingTarget(&movie).port, nullptr);

  int window = 0;
  GraphicsPort* port = AssociatePort(&window);
  SetMovieDrawingTarget(&movie, port, nullptr);
  EXPECT_EQ(GetMovieDrawingTarget(&movie).port, port);
  EXPECT_EQ(GetMovieDrawingTarget(&movie).device, MainDevice());
  EXPECT_EQ(GetMovieDrawingTarget(&other).port, nullptr);

  // A null port is the current port at the time of the call.
  SetCurrentPort(port, nullptr);
  SetMovieDrawingTarget(&other, nullptr, nullptr);
  EXPECT_EQ(GetMovieDrawingTarget(&other).port, port);
  SetCurrentPort(nullptr, nullptr);

  {
    std::unique_ptr<GWorld> world;
    ASSERT_EQ(GWorld::Make(k32ARGBPixelFormat, Rect{0, 0, 4, 4}, world), err::kNone);
    SetMovieDrawingTarget(&movie, world.get(), world->Device());
    EXPECT_EQ(GetMovieDrawingTarget(&movie).port, world.get());
  }
  // The world is gone: the movie draws nowhere rather than into freed memory.
  EXPECT_EQ(GetMovieDrawingTarget(&movie).port, nullptr);

  ForgetWindowPort(&window);
  EXPECT_EQ(GetMovieDrawingTarget(&other).port, nullptr);
  ForgetMovieDrawingTarget(&movie);
  ForgetMovieDrawingTarget(&other);
  SetMovieDrawingTarget(nullptr, port, nullptr);  // ignored
}

}  // namespace
}  // namespace media
