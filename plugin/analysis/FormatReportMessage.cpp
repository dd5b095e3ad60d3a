/*
 * Builds one message in two bounded stages: the localized template is copied to the stack, then
 * expanded straight into a new host block. The block starts at full capacity because the length is
 * known only after expansion, and is then cut to fit.
 */
#include "plugin/analysis/FormatReportMessage.h"

#include "plugin/analysis/BoundedText.h"
#include "plugin/analysis/HandleLock.h"
#include "platform/quillon/Localizer.h"
#include "platform/tessel/StringUtils.h"

namespace reelwick {

std::string LocalizedText(const char* key) {
  return Tessel::MakeStdString(quillon::config::Localizer::Get().GetText(key));
}

host::HostHandle FormatReportMessage(const host::MemoryServices* memory, const char* key, const RateRecord& rate,
                                     std::uint32_t flags, std::initializer_list<TemplateArgument> args) {
  if (memory == nullptr || memory->newHandle == nullptr || key == nullptr) return nullptr;
  char templateText[kReportTemplateCapacity];
  BoundedText work(templateText, sizeof templateText);
  work.Append(LocalizedText(key));
  work.DropIncompleteCharacter();

  host::HostHandle block = memory->newHandle(static_cast<std::int32_t>(kReportMessageCapacity));
  if (block == nullptr) return nullptr;
  std::size_t length = 0;
  {
    // The lock covers just the expansion; its scope closes before the block is resized.
    HandleLock lock(memory, block);
    if (lock.Data() == nullptr) {
      // The caller gets null and could not release the block, so it is disposed of here.
      if (memory->disposeHandle) memory->disposeHandle(block);
      return nullptr;
    }
    ExpandTemplate(templateText, work.Length(), args.begin(), args.size(), lock.Data(), kReportMessageCapacity,
                   &length, &rate, flags);
  }
  // A block the host will not shrink still holds the text and its
  // terminator, which is all a reader of the block looks at.
  if (memory->setHandleSize) memory->setHandleSize(block, static_cast<std::int32_t>(length));
  return block;
}

}  // namespace reelwick
