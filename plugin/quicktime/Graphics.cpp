/*
 * Implements the drawing calls as a thin layer over the media engine's worlds, ports and devices.
 * A world, its pixel map and its port are all reached through the same object, so a pixel map
 * handle is valid only until DisposeGWorld deletes the world. Pixel access follows a fixed order:
 * LockPixels, GetPixBaseAddr, then UnlockPixels.
 */
#include "plugin/quicktime/Graphics.h"

#include <memory>

#include "media/graphics/MovieDrawing.h"

namespace reelwick::qt {

QDErr QTNewGWorld(GWorldPtr* offscreenWorld, OSType pixelFormat, const Rect* bounds, void* /*colorTable*/,
                  GDHandle /*device*/, std::uint32_t /*flags*/) {
  if (offscreenWorld == nullptr) return paramErr;
  *offscreenWorld = nullptr;
  if (bounds == nullptr) return paramErr;
  // Holds the world until it is released to the caller, who then has to end it with DisposeGWorld.
  std::unique_ptr<media::GWorld> world;
  const media::Result result = media::GWorld::Make(pixelFormat, *bounds, world);
  if (result != media::err::kNone) return result;
  *offscreenWorld = world.release();
  return noErr;
}

void DisposeGWorld(GWorldPtr world) {
  if (world == nullptr) return;
  CGrafPtr current = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&current, &device);
  // A world that is still the current port is deselected before the delete; otherwise the current
  // port would point to freed memory.
  if (current == world) SetGWorld(nullptr, nullptr);
  delete world;
}

PixMapHandle GetGWorldPixMap(GWorldPtr world) { return world; }

GDHandle GetGWorldDevice(GWorldPtr world) { return world ? world->Device() : nullptr; }

bool LockPixels(PixMapHandle pixels) {
  if (pixels == nullptr) return false;
  pixels->Lock();
  return true;
}

void UnlockPixels(PixMapHandle pixels) {
  if (pixels) pixels->Unlock();
}

Ptr GetPixBaseAddr(PixMapHandle pixels) {
  // The address is given out only under a lock, so calling this before LockPixels yields null.
  if (pixels == nullptr || !pixels->Locked()) return nullptr;
  return reinterpret_cast<Ptr>(pixels->Pixels());
}

std::int32_t QTGetPixMapHandleRowBytes(PixMapHandle pixels) { return pixels ? pixels->RowBytes() : 0; }

OSErr QTSetPixMapHandleRequestedGammaLevel(PixMapHandle pixels, Fixed requestedGammaLevel) {
  if (pixels == nullptr) return paramErr;
  pixels->SetRequestedGamma(requestedGammaLevel);
  return noErr;
}

Fixed QTGetPixMapHandleRequestedGammaLevel(PixMapHandle pixels) { return pixels ? pixels->RequestedGamma() : 0; }

Fixed QTGetPixMapHandleGammaLevel(PixMapHandle pixels) { return pixels ? pixels->DrawnGamma() : 0; }

void GetPixBounds(PixMapHandle pixels, Rect* bounds) {
  if (bounds == nullptr) return;
  *bounds = pixels ? pixels->Bounds() : Rect{};
}

void GetGWorld(CGrafPtr* port, GDHandle* device) { media::CurrentPort(port, device); }

void SetGWorld(CGrafPtr port, GDHandle device) { media::SetCurrentPort(port, device); }

GDHandle GetMainDevice() { return media::MainDevice(); }

OSErr CreatePortAssociation(void* window, Ptr /*storage*/, std::int32_t /*flags*/) {
  return media::AssociatePort(window) ? noErr : paramErr;
}

// The cast only fits the engine's non-const parameter.
GrafPtr GetNativeWindowPort(const void* window) { return media::WindowPort(const_cast<void*>(window)); }

void SetMovieGWorld(Movie movie, CGrafPtr port, GDHandle device) {
  media::SetMovieDrawingTarget(movie, port, device);
}

void GetMovieGWorld(Movie movie, CGrafPtr* port, GDHandle* device) {
  // Port and device come from one lookup, and either output may be null.
  const media::MovieDrawingTarget target = media::GetMovieDrawingTarget(movie);
  if (port) *port = target.port;
  if (device) *device = target.device;
}

}  // namespace reelwick::qt
