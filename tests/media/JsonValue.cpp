/*
 * Turns JSON text or a JSON file into the tests' own value tree. ReadJsonFile loads the whole file
 * and hands its text to ParseJson, which lets nlohmann-json parse it and then copies the result
 * node by node through FromParsed. The copy owns its data, so the library's value can go once
 * parsing returns. Looking up an absent key gives a null value, so chained lookups need no checks
 * in between.
 */
#include "tests/media/JsonValue.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace media::test {

namespace {

// nlohmann-json parses; the tests keep their simple view of the result,
// with numbers as the text they were written as.
JsonValue FromParsed(const nlohmann::json& value) {
  JsonValue out;
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      out.kind = JsonValue::Kind::kObject;
      for (const auto& [key, member] : value.items()) out.members[key] = FromParsed(member);
      break;
    case nlohmann::json::value_t::array:
      out.kind = JsonValue::Kind::kArray;
      for (const auto& item : value) out.items.push_back(FromParsed(item));
      break;
    case nlohmann::json::value_t::string:
      out.kind = JsonValue::Kind::kString;
      out.text = value.get<std::string>();
      break;
    case nlohmann::json::value_t::boolean:
      out.kind = JsonValue::Kind::kBool;
      out.flag = value.get<bool>();
      break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      out.kind = JsonValue::Kind::kNumber;
      // Kept as text so that Int() handles a number and a quoted number alike.
      out.text = value.dump();
      break;
    default:
      break;
  }
  return out;
}

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
  // One shared null for absent keys. Being static, it outlives the call, so the returned reference
  // stays valid.
  static const JsonValue kNullValue;
  auto found = members.find(key);
  return found == members.end() ? kNullValue : found->second;
}

long long JsonValue::Int() const {
  // Hex goes by its prefix: "0x1A" is read from the third character on and gives 26.
  if (text.size() > 2 && text[0] == '0' && text[1] == 'x') return std::strtoll(text.c_str() + 2, nullptr, 16);
  return std::strtoll(text.c_str(), nullptr, 10);
}

bool ParseJson(const std::string& text, JsonValue& out) {
  // Cleared first, so a failed parse leaves a null value and not the old one.
  out = JsonValue{};
  // No exceptions: a syntax error comes back as a discarded value.
  const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return false;
  out = FromParsed(parsed);
  return true;
}

bool ReadJsonFile(const std::string& path, JsonValue& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  return ParseJson(buffer.str(), out);
}

}  // namespace media::test
