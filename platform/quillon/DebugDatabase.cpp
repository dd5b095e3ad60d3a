/*
 * Stores diagnostic switches as text under a mutex. Instance() leads to the database of the chosen
 * process share, Own() to this module's. LoadFile feeds its lines through SetEntry, so a file adds
 * to the entries already there and replaces those with equal keys.
 */
#include "platform/quillon/DebugDatabase.h"

#include <fstream>

#include "platform/process/ProcessShare.h"
#include "platform/quillon/PathText.h"

namespace quillon::debug {

DebugDatabase& DebugDatabase::Own() {
  static DebugDatabase database;
  return database;
}

DebugDatabase& DebugDatabase::Instance() { return *reelwick::platform::Share().debugDatabase; }

std::string DebugDatabase::GetEntry(const std::string& key, const std::string& defaultValue) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = entries_.find(key);
  return found == entries_.end() ? defaultValue : found->second;
}

void DebugDatabase::SetEntry(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_[key] = value;
}

void DebugDatabase::RemoveEntry(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.erase(key);
}

void DebugDatabase::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

bool DebugDatabase::LoadFile(const std::string& path) {
  // The path is UTF-8; a plain std::string would be read in the ANSI code
  // page on Windows.
  std::ifstream in(quillon::utility::PathFromUtf8(path));
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // getline can leave the '\r' of a CRLF line ending, which would otherwise become part of the
    // value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Splits at the first '=' and trims nothing: "a=b=c" stores "b=c" under "a", and "a = b" has
    // the key "a " with its space. SetEntry takes the lock per line, so other threads can see a
    // file half loaded.
    SetEntry(line.substr(0, eq), line.substr(eq + 1));
  }
  return true;
}

}  // namespace quillon::debug
