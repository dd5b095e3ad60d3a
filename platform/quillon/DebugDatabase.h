#pragma once
#include <map>
#include <mutex>
#include <string>

namespace quillon::debug {

// The host's store of diagnostic switches, UTF-8 keys and values. The host
// fills it; components only ask.
class DebugDatabase {
 public:
  // The process's database: the host's, which a plug-in's copy of this
  // library finds (platform/process/ProcessShare.h).
  static DebugDatabase& Instance();
  // This module's own database, what a host publishes.
  static DebugDatabase& Own();

  // The stored text for key, or defaultValue when the key is not stored.
  std::string GetEntry(const std::string& key, const std::string& defaultValue) const;

  void SetEntry(const std::string& key, const std::string& value);
  void RemoveEntry(const std::string& key);
  void Clear();

  // Reads "key=value" lines; blank lines and lines starting with '#' are
  // skipped, a line without '=' is ignored. Returns false when the file cannot
  // be read.
  bool LoadFile(const std::string& path);

 private:
  DebugDatabase() = default;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> entries_;
};

}  // namespace quillon::debug
