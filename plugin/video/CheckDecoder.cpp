/*
 * Tries the native codec test first, searches QuickTime's components only when that fails, and
 * lets the editing host's own codecs override a negative answer.
 */
#include "plugin/video/CheckDecoder.h"

#include "platform/vlt/Application.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/quicktime/Components.h"
#include "plugin/video/CodecSets.h"

namespace reelwick {

bool CheckDecoder(Reelwick& object, std::uint32_t codec) {
  bool usable = IsNativeCodec(codec);
  if (!usable) {
    qt::ComponentDescription looking;
    looking.componentType = qt::decompressorComponentType;
    looking.componentSubType = codec;
    looking.componentManufacturer = 0;
    looking.componentFlags = 0;
    // The flag is in the mask but clear in componentFlags, so components marked as missing do not
    // match.
    looking.componentFlagsMask = qt::cmpIsMissing;
    usable = qt::FindNextComponent(0, &looking) != 0;
  }
  if (VLT::GetApplicationType() == VLT::ApplicationType::Editor &&
      (codec == qt::FourCC("m1s ") || codec == qt::FourCC("WRAW"))) {
    usable = true;
  }
  object.codecUsable = usable;
  return usable;
}

}  // namespace reelwick
