#pragma once
#include <string>

#include <nlohmann/json.hpp>

// The tool's --json output, written through one JSON library so that every
// command quotes, escapes and orders its keys the same way.
namespace reelwick::tool {

// Keys stay in the order a command adds them, which is the order its
// documentation lists them in.
using Json = nlohmann::ordered_json;

// A host text (8-bit, in the host's code page, where bytes past 0x7F are
// Latin-1) as a JSON string value; JSON needs Unicode, and a byte that is
// not UTF-8 would otherwise make the output unreadable.
Json HostText(const std::string& text);

// The value on one line of standard output, ASCII only (anything else
// escaped), so a reader can take the output line by line.
void PrintJson(const Json& value);

}  // namespace reelwick::tool
