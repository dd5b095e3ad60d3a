#pragma once
#include <cstdint>
#include <string>

#include "host/PluginModule.h"
#include "host/ReferenceHost.h"
#include "plugin/hostsdk/Records.h"

namespace reelwick::refhost {

// One run of the plug-in as a host drives it: load the module, start it up,
// make calls, shut it down when the session ends.
class HostSession {
 public:
  HostSession() = default;
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // Loads the module and applies the host's environment settings. False,
  // with a message for the user, when either fails.
  bool Load(const std::string& modulePath, std::string& message);

  // Calls the start-up selector; the capability record it fills is kept.
  std::int32_t Startup();
  std::int32_t Shutdown();
  bool Started() const { return started_; }
  const host::CapabilityRecord& Capabilities() const { return capabilities_; }

  std::int32_t Call(std::int32_t selector, void* param1, void* param2);

  ReferenceHost& Host() { return ReferenceHost::Instance(); }

 private:
  PluginModule module_;
  host::CapabilityRecord capabilities_{};
  bool started_ = false;
};

}  // namespace reelwick::refhost
