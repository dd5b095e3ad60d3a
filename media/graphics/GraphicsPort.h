#pragma once
#include <cstdint>

namespace media {

class GWorld;

// A graphics device: where the screen's colour settings would come from.
// The engine draws only into memory, so one main device stands for all.
struct GraphicsDevice {
  std::int32_t pixelDepth = 32;
};

// Something a movie can draw into: a port associated with a host window, or
// an offscreen world (GWorld derives from this). Ports are owned by the
// engine (window ports) or by whoever made the world.
class GraphicsPort {
 public:
  enum class Kind { Window, Offscreen };

  explicit GraphicsPort(Kind kind) : kind_(kind) {}
  GraphicsPort(const GraphicsPort&) = delete;
  GraphicsPort& operator=(const GraphicsPort&) = delete;
  virtual ~GraphicsPort() = default;

  Kind GetKind() const { return kind_; }
  // The host window a window port stands for; null for offscreen worlds.
  void* window = nullptr;

 private:
  Kind kind_;
};

// The one main device of the process.
GraphicsDevice* MainDevice();

// Associates a port with a host window: made once per window and kept until
// the window is forgotten. A null window gets no port (null).
GraphicsPort* AssociatePort(void* window);
// The port associated with `window`; null when there is none.
GraphicsPort* WindowPort(void* window);
// Drops the association and its port (the host closed the window). Movies
// still pointed at the port must be pointed elsewhere first.
void ForgetWindowPort(void* window);

// The current port and device, process-wide as in the toolbox. At first
// there is no current port (null) and the main device.
void CurrentPort(GraphicsPort** port, GraphicsDevice** device);
void SetCurrentPort(GraphicsPort* port, GraphicsDevice* device);

}  // namespace media
