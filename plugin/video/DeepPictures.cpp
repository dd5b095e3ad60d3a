/*
 * Searches the pixel formats a media's decompressor reports for 64-bit ARGB.
 */
#include "plugin/video/DeepPictures.h"

#include <algorithm>
#include <vector>

#include "plugin/quicktime/Components.h"

namespace reelwick {

bool DecompressorDeliversDeepPictures(qt::Media media) {
  std::vector<qt::OSType> formats;
  if (qt::GetMediaDecompressorPixelFormats(media, 1, &formats) != qt::noErr) return true;
  // An empty list gives false, unlike a failed query.
  return std::find(formats.begin(), formats.end(), qt::k64ARGBPixelFormat) != formats.end();
}

}  // namespace reelwick
