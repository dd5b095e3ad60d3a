#include "host/PluginModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace reelwick::refhost {

PluginModule::~PluginModule() {
  // The module stays mapped: its static objects (the module reference, the
  // rule sets' console commands) may be referenced by the platform library
  // until the process ends.
  entry_ = nullptr;
}

bool PluginModule::Load(const std::string& path, std::string& message) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    message = "cannot load the plug-in module " + path + ": " + (error ? error : "unknown error");
    return false;
  }
  void* symbol = dlsym(library, "xImportEntry");
  if (symbol == nullptr) {
    message = "the plug-in module " + path + " has no entry point xImportEntry";
    dlclose(library);
    return false;
  }
  library_ = library;
  entry_ = reinterpret_cast<EntryFn>(symbol);
  return true;
}

std::int32_t PluginModule::Call(std::int32_t selector, host::HostContext* context, void* param1,
                                void* param2) const {
  return entry_(selector, context, param1, param2);
}

std::string PluginModule::DefaultPath() {
  if (const char* chosen = std::getenv("REELWICK_PLUGIN"); chosen != nullptr && *chosen != '\0') return chosen;
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "reelwick.so";
  std::string exe(buffer, static_cast<std::size_t>(length));
  const auto slash = exe.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : exe.substr(0, slash);
  // A build tree keeps the module in lib/ beside bin/; an install keeps it
  // in the library folder's reelwick/ folder. Both are found relative to
  // the tool itself, so a staged or unpacked install works wherever it is.
  const std::string built = dir + "/../lib/reelwick.so";
#ifdef REELWICK_INSTALLED_MODULE
  const std::string installed = dir + "/" REELWICK_INSTALLED_MODULE;
  if (access(built.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0) return installed;
#endif
  return built;
}

}  // namespace reelwick::refhost
