#include "host/HostSession.h"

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
  return module_.Call(selector, ReferenceHost::Instance().Context(), param1, param2);
}

}  // namespace reelwick::refhost
