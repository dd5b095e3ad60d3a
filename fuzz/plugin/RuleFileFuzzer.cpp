// Arbitrary bytes as a rule file: loading must end with the rules it could
// read, never with a crash, a hang or an entity expanded.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "media/engine/Engine.h"
#include "platform/quillon/Dir.h"
#include "platform/quillon/File.h"
#include "plugin/rules/QTDepthRules.h"
#include "plugin/rules/QTGammaRules.h"

namespace {

struct Sets {
  Sets() {
    const std::string root = "/tmp/reelwick-rule-fuzz-" + std::to_string(::getpid());
    const std::string prefs = root + "/prefs/host/app";
    quillon::filesupport::Dir::SetPrefDir(std::u16string(prefs.begin(), prefs.end()));
    media::Engine::Initialize(0);
    media::Engine::EnterMovies();
    std::filesystem::create_directories(root);
    path = root + "/input.xml";
  }
  reelwick::QTDepthRules depth;
  reelwick::QTGammaRules gamma;
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Sets sets;
  {
    std::FILE* file = std::fopen(sets.path.c_str(), "wb");
    if (!file) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  quillon::filesupport::File file{std::filesystem::path(sets.path)};
  sets.depth.LoadFile(file);
  sets.gamma.LoadFile(file);
  return 0;
}
