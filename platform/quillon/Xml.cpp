/*
 * Feeds an XML file through Expat in blocks and passes what it finds to a handler as UTF-16. Expat
 * calls back into static functions, which recover the parser object from the user data pointer and
 * forward to its handler. Parse owns the file and the Expat parser for the length of one call; the
 * handler is only borrowed.
 */
#include "platform/quillon/Xml.h"

#include <expat.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/quillon/Utf.h"

namespace quillon::xml {
namespace {

struct ExpatDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ExpatParser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ExpatDeleter>;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

class ExpatDocParser final : public AbstractDocParser {
 public:
  explicit ExpatDocParser(AbstractParseHandler* handler) : handler_(handler) {}

  bool Parse(const std::u16string& path) override {
    FileHandle file(std::fopen(utility::UTF16to8(path).c_str(), "rb"));
    if (!file) return false;
    // Naming the encoding here overrides the one in the document's own declaration, so the bytes
    // are read as UTF-8 whatever the file says.
    ExpatParser parser(XML_ParserCreate("UTF-8"));
    if (!parser) return false;
    XML_Parser p = parser.get();
    current_ = p;
    refused_ = false;
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &ExpatDocParser::OnStart, &ExpatDocParser::OnEnd);
    XML_SetCharacterDataHandler(p, &ExpatDocParser::OnCharacters);
    // Entities are where both the exponential-expansion and the external
    // file attacks live; rule documents never need them, so any declaration
    // stops the parse before it can be used.
    XML_SetEntityDeclHandler(p, &ExpatDocParser::OnEntityDecl);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(p, &ExpatDocParser::OnExternalEntity);

    // A file that cannot be opened causes no events at all. From here on EndDocument follows even
    // a failed parse, so a handler must not take it as a sign of success.
    handler_->StartDocument();
    bool ok = true;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
      // A short read means the end or an error, and ferror tells them apart. A file of exactly
      // 65536 bytes takes a second read of 0 bytes; that empty final block lets Expat notice
      // elements left open.
      const bool last = got < buffer.size();
      if (last && std::ferror(file.get())) {
        ok = false;
        break;
      }
      if (XML_Parse(p, buffer.data(), static_cast<int>(got), last ? XML_TRUE : XML_FALSE) !=
          XML_STATUS_OK) {
        ok = false;
        break;
      }
      if (last) break;
    }
    if (refused_) ok = false;
    handler_->EndDocument();
    current_ = nullptr;
    return ok;
  }

 private:
  static ExpatDocParser* Self(void* data) { return static_cast<ExpatDocParser*>(data); }

  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    std::map<std::u16string, std::u16string> map;
    // Expat passes names and values alternately in one array ended by a null name, hence the step
    // of two.
    for (const XML_Char** a = attributes; a != nullptr && a[0] != nullptr; a += 2) {
      map.emplace(utility::UTF8to16(a[0]), utility::UTF8to16(a[1] != nullptr ? a[1] : ""));
    }
    Self(data)->handler_->StartElement(utility::UTF8to16(name), map);
  }

  static void XMLCALL OnEnd(void* data, const XML_Char* name) {
    Self(data)->handler_->EndElement(utility::UTF8to16(name));
  }

  static void XMLCALL OnCharacters(void* data, const XML_Char* text, int length) {
    if (length <= 0) return;
    // Expat may deliver one run of text in several pieces, so a handler that wants the whole text
    // has to join them until the next element event.
    Self(data)->handler_->Characters(
        utility::UTF8to16(std::string_view(text, static_cast<std::size_t>(length))));
  }

  static void XMLCALL OnEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int,
                                   const XML_Char*, const XML_Char*, const XML_Char*,
                                   const XML_Char*) {
    Self(data)->refused_ = true;
    // XML_FALSE makes the stop final: the XML_Parse call in progress returns an error and the loop
    // in Parse ends.
    XML_StopParser(Self(data)->current_, XML_FALSE);
  }

  static int XMLCALL OnExternalEntity(XML_Parser, const XML_Char*, const XML_Char*,
                                      const XML_Char*, const XML_Char*) {
    // This value is zero, which tells Expat the entity was not handled and makes the parse fail.
    return XML_STATUS_ERROR;
  }

  AbstractParseHandler* handler_;
  XML_Parser current_ = nullptr;
  bool refused_ = false;
};

}  // namespace

std::unique_ptr<AbstractDocParser> GetParser(std::unique_ptr<AbstractParseHandler>& handler) {
  if (!handler) return nullptr;
  return std::make_unique<ExpatDocParser>(handler.get());
}

}  // namespace quillon::xml
