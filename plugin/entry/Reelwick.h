#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/hostsdk/VtImportModule.h"
#include "plugin/quicktime/Types.h"
#include "plugin/rules/CodecRule.h"

namespace reelwick {

struct AudioBufferList;
class QTDepthRules;
class QTGammaRules;

// The importer object: one per file the host has open, and the one record of
// everything the plug-in learns about that file. The description selector
// fills it once; frames, audio, analysis and metadata read it afterwards.
class Reelwick : public VtImportModule<Reelwick> {
 public:
  Reelwick();
  ~Reelwick() override;

  // Called at the start of every open: the host may hand out different suites
  // over time, so they are fetched again each time.
  void AcquireSuites();

  // Host suites, borrowed and never released.
  const void* vpixCreator2Suite = nullptr;
  const void* vpixSuite = nullptr;
  const void* legacySuite = nullptr;
  const void* fileManagerSuite = nullptr;

  qt::Movie movie = nullptr;
  std::int32_t videoTrackIndex = 0;
  std::int32_t audioTrackIndex = 0;
  std::int32_t audioTrackCount = 0;
  std::int32_t audioTracks[32] = {};
  bool hasVideo = false;
  bool hasAudio = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t codedWidth = 0;
  std::int32_t codedHeight = 0;
  std::int32_t depth = 24;
  std::int32_t alphaKind = 0;
  CodecRule depthKey;  // depthKey.status is the deep-colour answer
  CodecRule gammaKey;
  std::int32_t rateScale = 0;
  std::int32_t frameDuration = 0;
  std::int32_t duration = 0;
  std::int32_t movieTimeScale = 0;
  std::int32_t fileRef = 0;
  std::int32_t streamIndex = 0;
  bool noFrameRate = false;
  bool hasPixelAspect = false;
  std::uint32_t pixelAspectNum = 0;
  std::uint32_t pixelAspectDen = 0;
  qt::GWorldPtr offscreenWorld = nullptr;
  qt::OSType offscreenWorldFormat = 0;
  std::int32_t audioSampleRate = 0;
  std::int32_t audioSampleCount = 0;
  qt::AudioStreamBasicDescription audioFormat;
  bool audioIsCompressed = false;
  void* audioChannelLayout = nullptr;
  std::uint32_t audioChannelLayoutSize = 0;
  bool audioSplitStreams = false;
  bool audioMergedTracks = false;
  std::int32_t audioSplitChannelCount = 0;
  bool audioSingleChannel = false;
  std::int32_t audioSingleChannelIndex = 0;
  bool audioIs51 = false;
  std::vector<std::int32_t> audioChannelMap;
  qt::MovieAudioExtractionRef audioExtraction = nullptr;
  std::int64_t sequentialAudioPosition = 0;
  bool described = false;
  AudioBufferList* audioBufferList = nullptr;
  std::int64_t audioBufferStart = 0;
  std::int64_t audioBufferFrames = 0;
  std::int64_t nextAudioPosition = 0;
  std::u16string path;
  bool dvPulldownFound = false;
  bool dvPulldownAdvanced = false;
  std::int32_t dvPulldownPhase = 0;
  bool preferBGRA = false;
  bool codecUsable = true;
  bool forceBGRA = false;
  bool legacyCodecsAndGamma = false;
  bool dv525 = true;

  // The movie time scale the file itself states, before the description
  // rescales the movie: the precision of the durations the file stores.
  std::int32_t storedMovieTimeScale = 0;
};

// Plug-in-wide state: the two rule sets live from start-up to shutdown;
// resolveDataRefs is the debug switch the open path consults.
extern QTDepthRules* depthRules;
extern QTGammaRules* gammaRules;
extern bool resolveDataRefs;

// A switch of the host's debug database, read as a boolean word. An answer
// that is not "true" or "false" reads as false, whatever the default.
bool ReadDebugFlag(const char* key, bool defaultValue);

}  // namespace reelwick
