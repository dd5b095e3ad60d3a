#pragma once
#include <memory>
#include <string>

#include "platform/quillon/ByteStream.h"
#include "platform/quillon/Console.h"
#include "platform/quillon/File.h"
#include "platform/quillon/FileException.h"
#include "platform/quillon/Xml.h"
#include "plugin/quicktime/Components.h"
#include "plugin/rules/RuleFolder.h"

// What the deep colour and the gamma rule sets share about their files and
// their building. The two classes have no common base; these templates work
// on either.
namespace reelwick::rulefile {

// Writes the set's built-in document when the file does not exist: create
// the file, and when it exists afterwards, write the whole document in one
// block. An existing file is never touched. When the writing fails the new
// file is removed again and the failure passed on.
template <class RuleSet>
void WriteDefaultFile(quillon::filesupport::File& file) {
  if (file.Exists()) return;
  file.Create();
  if (!file.Exists()) return;
  const std::string& document = RuleSet::DefaultDocument();
  try {
    quillon::filesupport::OPlatformByteStream stream(file);
    stream.WriteBlock(document.data(), document.size());
    stream.Close();
  } catch (const quillon::filesupport::file_exception&) {
    // The empty file made above would be kept as the user's file from now
    // on, with no rules and no rewrite; without it the next start writes
    // the default again.
    try {
      file.Delete();
    } catch (const quillon::filesupport::file_exception&) {
    }
    throw;
  }
}

// Parses the file into the set; false when it is missing after the default
// was offered, or when its root element carried another version.
template <class RuleSet, class Parser>
bool LoadFile(RuleSet& set, quillon::filesupport::File& file) {
  set.WriteDefaultFile(file);
  if (!file.Exists()) return false;
  auto parser = std::make_unique<Parser>(&set);
  Parser* handler = parser.get();
  std::unique_ptr<quillon::xml::AbstractParseHandler> owned = std::move(parser);
  {
    std::unique_ptr<quillon::xml::AbstractDocParser> document = quillon::xml::GetParser(owned);
    // A malformed document keeps the rows seen before the fault; the result
    // is deliberately not consulted.
    if (document) (void)document->Parse(file.FullPath());
  }
  return !handler->versionMismatch;
}

// The building sequence: QuickTime's decompressors, then its compressors;
// then the rule file, replaced by the default and applied afresh when it
// carries another version. A file failure ends the building quietly with the
// rules gathered so far.
template <class RuleSet>
void Build(RuleSet& set) {
  try {
    set.AddQuickTimeCodecs(qt::decompressorComponentType);
    set.AddQuickTimeCodecs(qt::compressorComponentType);
    const quillon::filesupport::Dir folder = RuleFolder();
    if (!folder.Exists()) folder.Create();
    if (!folder.Exists()) return;
    quillon::filesupport::File file(folder, RuleSet::kFileName);
    if (!set.LoadFile(file)) {
      set.Clear();
      set.AddQuickTimeCodecs(qt::decompressorComponentType);
      set.AddQuickTimeCodecs(qt::compressorComponentType);
      file.Delete();
      (void)set.LoadFile(file);
    }
  } catch (const quillon::filesupport::file_exception&) {
    // Nothing is reported: a set without its file still answers from
    // QuickTime's codecs.
  }
}

// Console command registration tied to the number of live sets of a class:
// the first one registers, the last one to go unregisters.
inline void RegisterWhenFirst(int& instanceCount, const char16_t* name, const char16_t* help,
                              quillon::console::CommandRegistry::Factory factory) {
  if (instanceCount == 0) {
    quillon::console::CommandRegistry::Instance().RegisterCommand(name, help, factory);
  }
  ++instanceCount;
}

inline void UnregisterWhenLast(int& instanceCount, const char16_t* name) {
  --instanceCount;
  if (instanceCount == 0) {
    // The registry hands the command back; dropping it here frees it once no
    // run of it is in progress.
    (void)quillon::console::CommandRegistry::Instance().UnregisterCommand(name);
  }
}

}  // namespace reelwick::rulefile
