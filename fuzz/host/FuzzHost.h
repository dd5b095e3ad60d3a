#pragma once
// What the fuzz targets that drive the plug-in share: the built module,
// loaded and started once per process by the reference host, exactly as
// the tool loads it; an input split into a script of host calls and the
// movie they are made on; and the host's calls, each with its records and
// buffers in guarded blocks, so a write past one ends the run.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/ScratchFile.h"
#include "host/FrameBuffers.h"
#include "host/GuardBytes.h"
#include "host/HostSession.h"
#include "host/PluginModule.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"

namespace reelwick::fuzzing {

// The session of this process, started on first use. Its preference
// folder is the process's own, so runs side by side do not share rule files.
inline refhost::HostSession& Session() {
  static refhost::HostSession* session = [] {
    const std::string prefs = "/tmp/reelwick-host-fuzz-" + std::to_string(::getpid()) + "/prefs/host/app";
    ::setenv("REELWICK_PREF_DIR", prefs.c_str(), 1);
    auto* made = new refhost::HostSession();
    std::string message;
    if (!made->Load(refhost::PluginModule::DefaultPath(), message) || made->Startup() != 0) {
      std::fprintf(stderr, "fuzz host: the module does not load or start: %s\n", message.c_str());
      std::abort();
    }
    return made;
  }();
  return *session;
}

// The bytes a script reads its numbers from; past the end, zeros.
class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return at_ >= size_; }
  std::uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t U16() { return static_cast<std::uint16_t>(U8() << 8 | U8()); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(U16()) << 16 | U16(); }
  // `count` raw bytes into `out` (zeros past the end).
  void Bytes(void* out, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(out);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = U8();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// An input: two bytes of script length, the script, then the movie.
struct Input {
  Script script;
  const std::uint8_t* movie;
  std::size_t movieSize;
};

inline Input Split(const std::uint8_t* data, std::size_t size) {
  std::size_t length = size >= 2 ? (static_cast<std::size_t>(data[0]) << 8 | data[1]) : 0;
  const std::size_t rest = size >= 2 ? size - 2 : 0;
  if (length > rest) length = rest;
  const std::uint8_t* script = data + (size >= 2 ? 2 : 0);
  return Input{Script(script, length), script + length, rest - length};
}

// One importer object on a file, opened as a host opens it; closed and
// disposed of at the end.
class HostFile {
 public:
  explicit HostFile(const std::string& path) : path_(path.begin(), path.end()) {
    refhost::Guarded<host::OpenRecord> open("the open record");
    open->path = path_.c_str();
    std::int32_t opened = 0;
    if (Session().Call(sel::SelOpenFile, &opened, open.Get()) == 0) object_ = open->object;
  }
  ~HostFile() {
    if (object_ == nullptr) return;
    refhost::Guarded<host::DisposeRecord> disposed("the dispose record");
    Session().Call(sel::SelCloseFile, nullptr, object_);
    Session().Call(sel::SelDisposeFile, disposed.Get(), object_);
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  void* Object() const { return object_; }
  // Describes the file; the record's own bytes are the script's, as a
  // host's record holds whatever it held, but for the object and path.
  std::int32_t Describe(Script& script) {
    refhost::Guarded<host::PathRecord> pathRecord("the path record");
    pathRecord->path = path_.c_str();
    script.Bytes(info_.Get(), sizeof(host::FileInfoRecord));
    info_->object = object_;
    info_->sequence = script.U8() % 8;
    return Session().Call(sel::SelGetInfo, pathRecord.Get(), info_.Get());
  }
  const host::FileInfoRecord& Info() const { return *info_; }

 private:
  std::u16string path_;
  void* object_ = nullptr;
  refhost::Guarded<host::FileInfoRecord> info_{"the file information record"};
};

}  // namespace reelwick::fuzzing
