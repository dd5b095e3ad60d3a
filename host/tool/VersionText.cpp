#include "host/tool/VersionText.h"

#include <cstdio>
#include <ostream>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "host/PluginModule.h"
#include "host/tool/ToolSupport.h"
#include "media/engine/Engine.h"

namespace reelwick::tool {
namespace {

// FFmpeg packs a version as major << 16 | minor << 8 | micro.
std::string LibraryVersion(unsigned version) {
  return std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFF) + "." +
         std::to_string(version & 0xFF);
}

}  // namespace

int PrintVersion(std::ostream& out) {
  const std::string path = refhost::PluginModule::DefaultPath();
  refhost::PluginModule module;
  std::string message;
  if (!module.Load(path, message)) return Fail("--version", message);

  std::int32_t engine = 0;
  media::Engine::Gestalt(0x7174696D /* 'qtim' */, &engine);
  const unsigned engineVersion = static_cast<std::uint32_t>(engine) >> 16;
  char engineText[16];
  std::snprintf(engineText, sizeof engineText, "%u.%u.%u", (engineVersion >> 8) & 0xFF, (engineVersion >> 4) & 0xF,
                engineVersion & 0xF);

  // The module carries no version query of its own; it is built from the
  // same sources and version as the tool.
  out << "reelwick " << REELWICK_VERSION << "\n"
      << "module: " << REELWICK_VERSION << " (" << path << ")\n"
      << "movie engine: " << engineText << "\n"
      << "libavcodec: " << LibraryVersion(avcodec_version()) << "\n"
      << "libavutil: " << LibraryVersion(avutil_version()) << "\n"
      << "libswscale: " << LibraryVersion(swscale_version()) << "\n"
      << "libswresample: " << LibraryVersion(swresample_version()) << "\n";
  return 0;
}

}  // namespace reelwick::tool
