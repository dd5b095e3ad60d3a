#include "tests/media/JsonValue.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace media::test {

namespace {

class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  bool Value(JsonValue& out, int depth = 0) {
    if (depth > 64) return false;
    Space();
    if (at_ >= text_.size()) return false;
    char c = text_[at_];
    if (c == '{') return Object(out, depth);
    if (c == '[') return Array(out, depth);
    if (c == '"') {
      out.kind = JsonValue::Kind::kString;
      return String(out.text);
    }
    if (Word("true")) {
      out.kind = JsonValue::Kind::kBool;
      out.flag = true;
      return true;
    }
    if (Word("false")) {
      out.kind = JsonValue::Kind::kBool;
      return true;
    }
    if (Word("null")) return true;
    std::size_t start = at_;
    while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == '-' ||
                                  text_[at_] == '+' || text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
    }
    if (start == at_) return false;
    out.kind = JsonValue::Kind::kNumber;
    out.text = text_.substr(start, at_ - start);
    return true;
  }

  bool End() {
    Space();
    return at_ == text_.size();
  }

 private:
  void Space() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  bool Word(const char* word) {
    std::string w(word);
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }
  bool String(std::string& out) {
    ++at_;
    out.clear();
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\') {
        if (at_ >= text_.size()) return false;
        char e = text_[at_++];
        switch (e) {
          case 'n': out.push_back('\n'); break;
          case 't': out.push_back('\t'); break;
          case 'r': out.push_back('\r'); break;
          case 'b': out.push_back('\b'); break;
          case 'f': out.push_back('\f'); break;
          case 'u': {
            if (at_ + 4 > text_.size()) return false;
            unsigned code = static_cast<unsigned>(std::strtoul(text_.substr(at_, 4).c_str(), nullptr, 16));
            at_ += 4;
            if (code < 0x80) {
              out.push_back(static_cast<char>(code));
            } else if (code < 0x800) {
              out.push_back(static_cast<char>(0xC0 | (code >> 6)));
              out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            } else {
              out.push_back(static_cast<char>(0xE0 | (code >> 12)));
              out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
              out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            }
            break;
          }
          default: out.push_back(e); break;
        }
      } else {
        out.push_back(c);
      }
    }
    if (at_ >= text_.size()) return false;
    ++at_;
    return true;
  }
  bool Array(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::kArray;
    ++at_;
    Space();
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    while (true) {
      out.items.emplace_back();
      if (!Value(out.items.back(), depth + 1)) return false;
      Space();
      if (at_ >= text_.size()) return false;
      if (text_[at_] == ',') {
        ++at_;
        continue;
      }
      if (text_[at_] == ']') {
        ++at_;
        return true;
      }
      return false;
    }
  }
  bool Object(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::kObject;
    ++at_;
    Space();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return true;
    }
    while (true) {
      Space();
      if (at_ >= text_.size() || text_[at_] != '"') return false;
      std::string key;
      if (!String(key)) return false;
      Space();
      if (at_ >= text_.size() || text_[at_] != ':') return false;
      ++at_;
      if (!Value(out.members[key], depth + 1)) return false;
      Space();
      if (at_ >= text_.size()) return false;
      if (text_[at_] == ',') {
        ++at_;
        continue;
      }
      if (text_[at_] == '}') {
        ++at_;
        return true;
      }
      return false;
    }
  }

  const std::string& text_;
  std::size_t at_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
  static const JsonValue kNullValue;
  auto found = members.find(key);
  return found == members.end() ? kNullValue : found->second;
}

long long JsonValue::Int() const {
  if (text.size() > 2 && text[0] == '0' && text[1] == 'x') return std::strtoll(text.c_str() + 2, nullptr, 16);
  return std::strtoll(text.c_str(), nullptr, 10);
}

bool ParseJson(const std::string& text, JsonValue& out) {
  Parser parser(text);
  out = JsonValue{};
  return parser.Value(out) && parser.End();
}

bool ReadJsonFile(const std::string& path, JsonValue& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  return ParseJson(buffer.str(), out);
}

}  // namespace media::test
