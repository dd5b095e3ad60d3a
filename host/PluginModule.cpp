#include "host/PluginModule.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/Win32Text.h"
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <climits>
#include <cstdlib>

#include "platform/process/ProcessShare.h"
#include "platform/win32/Environment.h"

namespace reelwick::refhost {

PluginModule::~PluginModule() {
  // The module stays mapped: its static objects (the module reference, the
  // rule sets' console commands) may be referenced by the platform library
  // until the process ends.
  entry_ = nullptr;
}

#ifdef _WIN32
// The module by its UTF-16 path, as most Windows hosts load their plug-ins:
// a plain LoadLibraryW, which does not search the plug-in's folder for the
// libraries it imports. Reelwick.dll imports only the system's, so it loads
// from any folder whatever the current one is.
bool PluginModule::Load(const std::string& path, std::string& message) {
  reelwick::platform::PublishProcessShare();
  const std::wstring wide = reelwick::win32::Utf8ToWide(path);
  HMODULE library = LoadLibraryW(wide.c_str());
  if (library == nullptr) {
    message = "cannot load the plug-in module " + path + ": error " + std::to_string(GetLastError());
    return false;
  }
  FARPROC symbol = GetProcAddress(library, "xImportEntry");
  if (symbol == nullptr) {
    message = "the plug-in module " + path + " has no entry point xImportEntry";
    FreeLibrary(library);
    return false;
  }
  library_ = library;
  entry_ = reinterpret_cast<EntryFn>(reinterpret_cast<void*>(symbol));
  return true;
}
#else
bool PluginModule::Load(const std::string& path, std::string& message) {
  reelwick::platform::PublishProcessShare();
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
#endif

std::int32_t PluginModule::Call(std::int32_t selector, host::HostContext* context, void* param1,
                                void* param2) const {
  return entry_(selector, context, param1, param2);
}

std::string PluginModule::DefaultPath() {
  if (auto chosen = reelwick::platform::EnvironmentVariable("REELWICK_PLUGIN"); chosen && !chosen->empty()) {
    return *chosen;
  }
#ifdef _WIN32
  // Beside the executable, as a Windows host keeps its plug-ins.
  wchar_t buffer[32768];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, sizeof buffer / sizeof buffer[0]);
  if (length == 0 || length >= sizeof buffer / sizeof buffer[0]) return "Reelwick.dll";
  std::string exe = reelwick::win32::WideToUtf8(std::wstring_view(buffer, length));
  const auto slash = exe.find_last_of("\\/");
  return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "\\Reelwick.dll";
#else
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
#endif
}

}  // namespace reelwick::refhost
