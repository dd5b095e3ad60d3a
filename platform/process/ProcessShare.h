#pragma once
// The host's libraries keep state that the host and every plug-in in the
// process must see as one: the debug database, the console's command table,
// the localizer, the preference folder, the application type and features,
// the exception alert's settings, and the record of the last file failure
// of each thread. A plug-in linked against the host's libraries gets that
// for free: it imports them and finds the copies the host loaded.
//
// Reelwick.dll carries its own copy of these libraries, so that a host's
// plain load of the one file works with nothing beside it. Its copy must
// still work on the host's state when there is a host that has one: the
// host program publishes its share (PublishProcessShare), and the platform
// code of every other module in the process finds it and works on those
// objects instead of its own. Where one library serves the whole process
// (the Linux build's shared platform library) or no host publishes (a host
// written against the module's C header alone), each module's own state is
// the share.
//
// Only objects cross: each module runs its own copy of the code on them.
// That is sound because both copies are built by the same compiler from the
// same headers, allocate from the one C runtime heap, and lock through the
// system's primitives; no exception crosses between modules.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

namespace quillon::debug {
class DebugDatabase;
}
namespace quillon::console {
class CommandRegistry;
}
namespace quillon::config {
class Localizer;
}

namespace Tessel {
struct FileFailure;
}

namespace reelwick::platform {

struct ProcessShare {
  // The layout's size, so a module built from other headers is not given
  // a share it would misread.
  std::uint32_t size = sizeof(ProcessShare);
  quillon::debug::DebugDatabase* debugDatabase = nullptr;
  quillon::console::CommandRegistry* console = nullptr;
  quillon::config::Localizer* localizer = nullptr;
  std::mutex* prefDirMutex = nullptr;
  std::filesystem::path* prefDir = nullptr;
  std::atomic<std::int32_t>* applicationType = nullptr;
  std::atomic<bool>* multipleSequences = nullptr;
  std::mutex* alertMutex = nullptr;
  std::function<void(const std::string&)>* alertSink = nullptr;
  std::atomic<bool>* rethrowAfterAlert = nullptr;
  // The calling thread's record, in the publishing module's thread storage.
  Tessel::FileFailure& (*threadFileFailure)() = nullptr;
};

// The share this module's platform code works on: the host program's when
// it has published one, else this module's own.
const ProcessShare& Share();

// This module's own state.
const ProcessShare& OwnShare();

// Called by a host program before it loads plug-ins: makes its own state
// the one every module of the process finds. Returns that share.
const ProcessShare& PublishProcessShare();

// Whether this module works on a share another module published.
bool UsesPublishedShare();

}  // namespace reelwick::platform
