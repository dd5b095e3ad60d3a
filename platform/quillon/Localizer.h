#pragma once
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace quillon::config {

// The host's localizer: texts are asked for by a key that carries its English
// default after "=", as in "$$$/Stratavue/Importers/Reelwick/Name1=QuickTime
// Movie". A loaded translation table answers for the part before "=", so a
// plug-in built before a translation existed is still translated; without a
// table (or without the key in it) the default is the answer.
//
// One localizer per process, shared by the host and every plug-in.
class Localizer {
 public:
  static Localizer& Get();
  // This module's own localizer, what a host publishes; Get() is the
  // process's (platform/process/ProcessShare.h).
  static Localizer& Own();

  // The text for a key. A key without "=" has no default: a table entry
  // answers, otherwise the key itself does, so a missing text shows as what
  // was asked for rather than as nothing.
  std::u16string GetText(std::string_view key) const;

  // Loads a translation table from UTF-8 text, one "$$$/path=text" entry per
  // line ('\n' or "\r\n"). Empty lines and lines starting with '#' are
  // skipped; a line without "=" or with an empty key is rejected and nothing
  // of the text is loaded. Loading replaces any table loaded before. Returns
  // false (and keeps the previous table) on a rejected line.
  bool LoadTable(std::string_view text);
  // Adds or replaces one entry.
  void SetEntry(std::string_view key, std::u16string_view text);
  // Drops the table: every key answers its default again.
  void ClearTable();

  Localizer(const Localizer&) = delete;
  Localizer& operator=(const Localizer&) = delete;

 private:
  Localizer() = default;
  mutable std::mutex mutex_;
  std::map<std::string, std::u16string, std::less<>> table_;
};

}  // namespace quillon::config
