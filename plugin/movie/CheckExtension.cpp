/*
 * Answers the host's extension query from the object's stored path alone, without opening the
 * file.
 */
#include "plugin/movie/CheckExtension.h"

#include <string>

#include "platform/quillon/FoldCase.h"
#include "platform/tessel/PathUtils.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/ReturnCodes.h"

namespace reelwick {

std::int32_t SelCheckExtension(Reelwick* object, void* /*param1*/) {
  if (object == nullptr || object->path.empty()) return 0;
  // The platform hands the extension without its dot.
  const std::u16string extension = Tessel::PathUtils::GetExtensionPart(object->path);
  if (extension.empty()) return 0;
  // Both sides of the comparison are folded, so "MP4" matches u"mp4" whichever case the folding
  // produces.
  const std::u16string folded = quillon::utility::FoldCase(extension);
  if (folded == quillon::utility::FoldCase(u"3gp") || folded == quillon::utility::FoldCase(u"mp4")) {
    return rc::kMpeg4Extension;
  }
  // Other extensions get the same 0 as a null object.
  return 0;
}

}  // namespace reelwick
