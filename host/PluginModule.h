#pragma once
#include <cstdint>
#include <string>

#include "plugin/hostsdk/HostContext.h"

namespace reelwick::refhost {

// A plug-in module loaded the way an editing host loads one: by path, finding
// its one entry point by name.
class PluginModule {
 public:
  using EntryFn = std::int32_t (*)(std::int32_t selector, host::HostContext* context, void* param1, void* param2);

  PluginModule() = default;
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  // False, with the loader's message, when the module cannot be loaded or has
  // no entry point.
  bool Load(const std::string& path, std::string& message);
  bool Loaded() const { return entry_ != nullptr; }

  std::int32_t Call(std::int32_t selector, host::HostContext* context, void* param1, void* param2) const;

  // The module beside the tool: <directory of the executable>/../lib/reelwick.so
  // in a build tree, else the installed one (lib/<multiarch>/reelwick/ of the
  // tool's prefix), unless REELWICK_PLUGIN names another.
  static std::string DefaultPath();

 private:
  void* library_ = nullptr;
  EntryFn entry_ = nullptr;
};

}  // namespace reelwick::refhost
