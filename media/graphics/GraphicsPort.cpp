/*
 * Keeps the process-wide table of window ports and the current port and device, all behind one
 * mutex. A window gets its port on the first AssociatePort call and keeps it until
 * ForgetWindowPort removes it. Callers receive plain pointers, while the table owns the window
 * ports.
 */
#include "media/graphics/GraphicsPort.h"

#include <map>
#include <memory>
#include <mutex>

#include "media/graphics/MovieDrawing.h"

namespace media {

namespace {

struct PortState {
  std::mutex mutex;
  GraphicsDevice mainDevice;
  std::map<void*, std::unique_ptr<GraphicsPort>> windowPorts;
  GraphicsPort* currentPort = nullptr;
  GraphicsDevice* currentDevice = nullptr;
};

// Lives as long as the process: ports handed out stay valid for every
// caller, including the plug-in's process-wide drawing-port record.
PortState& State() {
  static PortState* state = new PortState;
  return *state;
}

}  // namespace

GraphicsDevice* MainDevice() { return &State().mainDevice; }

GraphicsPort* AssociatePort(void* window) {
  if (window == nullptr) return nullptr;
  PortState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Indexing inserts an empty slot for a new window, so a repeat call finds the filled slot and
  // returns the same port.
  auto& slot = state.windowPorts[window];
  if (!slot) {
    slot = std::make_unique<GraphicsPort>(GraphicsPort::Kind::Window);
    slot->window = window;
  }
  return slot.get();
}

GraphicsPort* WindowPort(void* window) {
  PortState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto found = state.windowPorts.find(window);
  return found == state.windowPorts.end() ? nullptr : found->second.get();
}

void ForgetWindowPort(void* window) {
  // Declared outside the locked block so the port outlives its table entry: DetachPort takes the
  // drawing table's own mutex, and it runs after this one is released and before the port is
  // destroyed.
  std::unique_ptr<GraphicsPort> port;
  {
    PortState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto found = state.windowPorts.find(window);
    if (found == state.windowPorts.end()) return;
    if (state.currentPort == found->second.get()) state.currentPort = nullptr;
    port = std::move(found->second);
    state.windowPorts.erase(found);
  }
  DetachPort(port.get());
}

void CurrentPort(GraphicsPort** port, GraphicsDevice** device) {
  PortState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (port) *port = state.currentPort;
  // A null current device reads as the main one, whether it was never set or was set to null.
  if (device) *device = state.currentDevice ? state.currentDevice : &state.mainDevice;
}

void SetCurrentPort(GraphicsPort* port, GraphicsDevice* device) {
  PortState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.currentPort = port;
  state.currentDevice = device;
}

}  // namespace media
