#pragma once
#include <cstdint>

#include "media/graphics/GWorld.h"
#include "media/graphics/GraphicsPort.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Owner.h"
#include "plugin/quicktime/Types.h"

// The drawing calls of the plug-in: offscreen worlds, the current port,
// ports of host windows and where a movie draws. Rectangles and matrices
// (OffsetRect, GetMatrixType, TransformFixedPoints) are with the movie calls.
namespace reelwick::qt {

using QDErr = OSErr;
using CGrafPtr = media::GraphicsPort*;
using GrafPtr = media::GraphicsPort*;
using GDHandle = media::GraphicsDevice*;
// A world's pixel map is reached through the world itself.
using PixMapHandle = media::GWorld*;

constexpr OSType k32ARGBPixelFormat = media::k32ARGBPixelFormat;
constexpr OSType k24RGBPixelFormat = media::k24RGBPixelFormat;

// Flag of CreatePortAssociation: the window gets no idle events from the
// toolbox (the host runs its own event loop).
constexpr std::int32_t kQTMLNoIdleEvents = 2;

// An offscreen world of `pixelFormat` over `bounds`; the colour table,
// device and flags are not used (worlds live in memory and are never
// purged). paramErr for an unknown format or an empty rectangle,
// memFullErr when the pixels do not fit.
QDErr QTNewGWorld(GWorldPtr* offscreenWorld, OSType pixelFormat, const Rect* bounds, void* colorTable,
                  GDHandle device, std::uint32_t flags);
void DisposeGWorld(GWorldPtr world);
struct GWorldDisposer {
  void operator()(GWorldPtr world) const { DisposeGWorld(world); }
};
using GWorldOwner = Owner<GWorldPtr, GWorldDisposer>;
PixMapHandle GetGWorldPixMap(GWorldPtr world);
GDHandle GetGWorldDevice(GWorldPtr world);
bool LockPixels(PixMapHandle pixels);
void UnlockPixels(PixMapHandle pixels);
// The first pixel's address while locked; null otherwise.
Ptr GetPixBaseAddr(PixMapHandle pixels);
std::int32_t QTGetPixMapHandleRowBytes(PixMapHandle pixels);
// The rectangle the world's pixels cover; an empty one for a null map.
void GetPixBounds(PixMapHandle pixels, Rect* bounds);

// Gamma of a world's pixels (16.16). A requested level asks the engine to
// deliver pixels at that gamma when it draws into the world; 0 asks for the
// platform's default and -1 for the source's own gamma, unchanged. The
// reported level is the gamma the pixels drawn last really have: the
// requested one where the decompressor could convert to it, else what it
// delivered.
constexpr Fixed kQTUsePlatformDefaultGammaLevel = 0;
constexpr Fixed kQTUseSourceGammaLevel = -1;
OSErr QTSetPixMapHandleRequestedGammaLevel(PixMapHandle pixels, Fixed requestedGammaLevel);
Fixed QTGetPixMapHandleRequestedGammaLevel(PixMapHandle pixels);
Fixed QTGetPixMapHandleGammaLevel(PixMapHandle pixels);

// The current port and device.
void GetGWorld(CGrafPtr* port, GDHandle* device);
void SetGWorld(CGrafPtr port, GDHandle device);
GDHandle GetMainDevice();

// Gives a host window a port; paramErr for a null window. The storage is
// not used (the engine keeps the port).
OSErr CreatePortAssociation(void* window, Ptr storage, std::int32_t flags);
// The port associated with the window, null when there is none.
GrafPtr GetNativeWindowPort(const void* window);

// Where the movie draws. A null port is the current port; a null device,
// the main device.
void SetMovieGWorld(Movie movie, CGrafPtr port, GDHandle device);
void GetMovieGWorld(Movie movie, CGrafPtr* port, GDHandle* device);

}  // namespace reelwick::qt
