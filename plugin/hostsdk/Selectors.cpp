#include "plugin/hostsdk/Selectors.h"

namespace reelwick {

const char* SelectorName(std::int32_t selector) {
  switch (selector) {
    case SelStartup: return "SelStartup";
    case SelShutdown: return "SelShutdown";
    case SelCloseFile: return "SelCloseFile";
    case SelDisposeFile: return "SelDisposeFile";
    case SelGetAnalysis: return "SelGetAnalysis";
    case SelGetSampleTable: return "SelGetSampleTable";
    case SelGetIndFormat: return "SelGetIndFormat";
    case SelGetUserData: return "SelGetUserData";
    case SelSetUserData: return "SelSetUserData";
    case SelGetAudio: return "SelGetAudio";
    case SelGetIndPixelFormat: return "SelGetIndPixelFormat";
    case SelAnswer100: return "SelAnswer100";
    case SelResetAudio: return "SelResetAudio";
    case SelGetNextAudio: return "SelGetNextAudio";
    case SelAnswer101: return "SelAnswer101";
    case SelGetInfo: return "SelGetInfo";
    case SelOpenFile: return "SelOpenFile";
    case SelFileOperation: return "SelFileOperation";
    case SelCheckExtension: return "SelCheckExtension";
    case SelTrimFile: return "SelTrimFile";
    case SelGetFrameSize: return "SelGetFrameSize";
    case SelCreateAsyncImporter: return "SelCreateAsyncImporter";
    case SelGetFrame: return "SelGetFrame";
    case SelGetTimecode: return "SelGetTimecode";
    case SelSetTimecode: return "SelSetTimecode";
    case SelGetCodecList: return "SelGetCodecList";
    case SelGetDVInfo: return "SelGetDVInfo";
    default: return nullptr;
  }
}

}  // namespace reelwick
