#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace media::test {

// ffprobe's JSON output as the tests read it, parsed by nlohmann-json:
// objects, arrays, strings, numbers (kept as text), true, false, null.
struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  std::string text;  // numbers and strings
  bool flag = false;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  const JsonValue& operator[](const std::string& key) const;
  bool Has(const std::string& key) const { return members.count(key) != 0; }
  long long Int() const;  // numbers, and strings holding numbers
  const std::string& Str() const { return text; }
};

// Parses `text`; false on a syntax error.
bool ParseJson(const std::string& text, JsonValue& out);
bool ReadJsonFile(const std::string& path, JsonValue& out);

}  // namespace media::test
