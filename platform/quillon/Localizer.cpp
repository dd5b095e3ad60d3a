/*
 * Answers text requests from a table of translations, falling back to the default inside the key.
 * Get follows the process-wide share to the published instance, while Own builds this module's
 * instance on first use. One mutex guards the table for lookups and changes alike.
 */
#include "platform/quillon/Localizer.h"

#include <utility>

#include "platform/process/ProcessShare.h"
#include "platform/quillon/Utf.h"

namespace quillon::config {

Localizer& Localizer::Own() {
  static Localizer localizer;
  return localizer;
}

Localizer& Localizer::Get() { return *reelwick::platform::Share().localizer; }

std::u16string Localizer::GetText(std::string_view key) const {
  const std::size_t equals = key.find('=');
  const std::string_view name = key.substr(0, equals);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = table_.find(name);
    if (found != table_.end()) return found->second;
  }
  // For $$$/A=Movie the table was searched for $$$/A; when that is missing, Movie is the answer.
  if (equals == std::string_view::npos) return utility::UTF8to16(key);
  return utility::UTF8to16(key.substr(equals + 1));
}

bool Localizer::LoadTable(std::string_view text) {
  std::map<std::string, std::u16string, std::less<>> table;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) return false;
    // Only the first = splits a line, so A=b=c gives A the text b=c. A repeated key keeps its last
    // text.
    table.insert_or_assign(std::string(line.substr(0, equals)), utility::UTF8to16(line.substr(equals + 1)));
  }
  // The lock is taken only once every line has passed, so a rejected line never touches table_.
  std::lock_guard<std::mutex> lock(mutex_);
  table_ = std::move(table);
  return true;
}

void Localizer::SetEntry(std::string_view key, std::u16string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  table_.insert_or_assign(std::string(key.substr(0, key.find('='))), std::u16string(text));
}

void Localizer::ClearTable() {
  std::lock_guard<std::mutex> lock(mutex_);
  table_.clear();
}

}  // namespace quillon::config
