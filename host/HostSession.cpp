#include "host/HostSession.h"

#include <string>

#include "host/GuardBytes.h"
#include "plugin/hostsdk/Selectors.h"

namespace reelwick::refhost {

HostSession::~HostSession() {
  if (started_) Shutdown();
}

bool HostSession::Load(const std::string& modulePath, std::string& message) {
  if (!ReferenceHost::Instance().ApplyEnvironment(message)) return false;
  return module_.Load(modulePath, message);
}

std::int32_t HostSession::Startup() {
  capabilities_ = host::CapabilityRecord{};
  const std::int32_t result = Call(sel::SelStartup, &capabilities_, nullptr);
  started_ = true;  // a failed start-up is still shut down, as a host does
  return result;
}

std::int32_t HostSession::Shutdown() {
  started_ = false;
  return Call(sel::SelShutdown, nullptr, nullptr);
}

std::int32_t HostSession::Call(std::int32_t selector, void* param1, void* param2) {
  const std::int32_t result = module_.Call(selector, ReferenceHost::Instance().Context(), param1, param2);
  // Every block the host has handed over, and every block of its memory
  // services, must still end where it did.
  CheckGuards("after selector " + std::to_string(selector));
  return result;
}

}  // namespace reelwick::refhost
