/*
 * Turns a raw selector number into the text of its enumerator through one switch, so diagnostics
 * can print a call by name.
 */
#include "plugin/hostsdk/Selectors.h"

namespace reelwick {

// Takes a plain integer, not the enum, so any number can be looked up. The result is a string
// literal with static lifetime: callers must not free or modify it.
const char* SelectorName(std::int32_t selector) {
  // Each name is spelled by hand, so a selector added to the enum needs its own case here; without
  // one it falls to the default.
  switch (selector) {
    case sel::SelStartup: return "SelStartup";
    case sel::SelShutdown: return "SelShutdown";
    case sel::SelCloseFile: return "SelCloseFile";
    case sel::SelDisposeFile: return "SelDisposeFile";
    case sel::SelGetAnalysis: return "SelGetAnalysis";
    case sel::SelGetSampleTable: return "SelGetSampleTable";
    case sel::SelGetIndFormat: return "SelGetIndFormat";
    case sel::SelGetUserData: return "SelGetUserData";
    case sel::SelSetUserData: return "SelSetUserData";
    case sel::SelGetAudio: return "SelGetAudio";
    case sel::SelGetIndPixelFormat: return "SelGetIndPixelFormat";
    case sel::SelAnswer100: return "SelAnswer100";
    case sel::SelResetAudio: return "SelResetAudio";
    case sel::SelGetNextAudio: return "SelGetNextAudio";
    case sel::SelAnswer101: return "SelAnswer101";
    case sel::SelGetInfo: return "SelGetInfo";
    case sel::SelOpenFile: return "SelOpenFile";
    case sel::SelFileOperation: return "SelFileOperation";
    case sel::SelCheckExtension: return "SelCheckExtension";
    case sel::SelTrimFile: return "SelTrimFile";
    case sel::SelGetFrameSize: return "SelGetFrameSize";
    case sel::SelCreateAsyncImporter: return "SelCreateAsyncImporter";
    case sel::SelGetFrame: return "SelGetFrame";
    case sel::SelGetTimecode: return "SelGetTimecode";
    case sel::SelSetTimecode: return "SelSetTimecode";
    case sel::SelGetCodecList: return "SelGetCodecList";
    case sel::SelGetDVInfo: return "SelGetDVInfo";
    // Gaps in the numbering land here too, such as 2 to 7; check for null before printing.
    default: return nullptr;
  }
}

}  // namespace reelwick
