/*
 * Lets movies draw through one port shared by way of the host's registry. The record is fetched or
 * made, its port filled in when null, and the port then given to the movie.
 */
#include "plugin/video/SharedPort.h"

#include "plugin/quicktime/Graphics.h"

namespace reelwick {

void AttachSharedPort(qt::Movie movie, host::HostContext* context) {
  host::SharedRegistryTable* registry = host::Registry(context);
  if (registry == nullptr || registry->fetch == nullptr || registry->store == nullptr) return;

  auto* record = static_cast<SharedPortRecord*>(registry->fetch(kSharedPortKey));
  if (record == nullptr) {
    record = reinterpret_cast<SharedPortRecord*>(qt::NewPtr(sizeof(SharedPortRecord)));
    if (record == nullptr) return;
    registry->store(kSharedPortKey, record);
    record->at4 = 0;
    record->port = nullptr;
  }

  if (record->port == nullptr) {
    host::WindowServices* windows = host::Window(context);
    void* window = windows && windows->getMainWindow ? windows->getMainWindow() : nullptr;
    // The window has no port to look up until this association exists, so it comes before
    // GetNativeWindowPort.
    qt::CreatePortAssociation(window, nullptr, qt::kQTMLNoIdleEvents);
    qt::GrafPtr port = qt::GetNativeWindowPort(window);
    record->port = port;
    qt::SetGWorld(port, qt::GetMainDevice());
  }

  if (record->port == NoSharedPort()) {
    // Going back to null makes the next attach ask for a port again; this movie's own port is left
    // unchanged.
    record->port = nullptr;
    return;
  }
  qt::SetMovieGWorld(movie, static_cast<qt::CGrafPtr>(record->port), qt::GetMainDevice());
}

}  // namespace reelwick
