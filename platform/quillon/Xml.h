#pragma once
#include <map>
#include <memory>
#include <string>

namespace quillon::xml {

// Receives what a document parser finds, in document order. Names and texts
// are UTF-16; attributes are found by their exact name.
class AbstractParseHandler {
 public:
  virtual ~AbstractParseHandler() = default;
  virtual void StartDocument() {}
  virtual void StartElement(const std::u16string& name,
                            const std::map<std::u16string, std::u16string>& attributes) = 0;
  virtual void EndElement(const std::u16string& /*name*/) {}
  virtual void Characters(const std::u16string& /*text*/) {}
  virtual void EndDocument() {}
};

class AbstractDocParser {
 public:
  virtual ~AbstractDocParser() = default;
  // Parses the file at path (UTF-16), reporting to the handler as it goes.
  // False when the file cannot be read or is not well-formed; what was
  // reported before the fault stays reported. Documents that declare
  // entities are refused at the declaration, and external entities are never
  // loaded, so a document can neither grow without bound nor reach other
  // files.
  virtual bool Parse(const std::u16string& path) = 0;
};

// A parser reporting to `handler`. The handler stays with the caller (the
// parser only borrows it), so the caller can read what the handler gathered
// after parsing; it must outlive the parser's use. Null when handler is null.
std::unique_ptr<AbstractDocParser> GetParser(std::unique_ptr<AbstractParseHandler>& handler);

}  // namespace quillon::xml
