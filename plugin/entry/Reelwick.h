#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/audio/AudioBufferList.h"
#include "plugin/hostsdk/VtImportModule.h"
#include "plugin/quicktime/AudioExtraction.h"
#include "plugin/quicktime/Graphics.h"
#include "plugin/quicktime/Types.h"
#include "plugin/rules/CodecRule.h"

namespace reelwick {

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

  // The file and its open movie. The movie, and the world and extraction
  // made from it below, are released by the close selector; the owners
  // release whatever is still held when the object is deleted.
  std::u16string path;
  std::int32_t fileRef = 0;
  qt::Movie movie = nullptr;
  bool described = false;  // the description below has been computed
  std::int32_t streamIndex = 0;  // the sound sequence the latest description asked for

  // Tracks and time.
  std::int32_t videoTrackIndex = 0;
  std::int32_t audioTrackIndex = 0;
  std::int32_t audioTrackCount = 0;
  std::int32_t audioTracks[32] = {};
  std::int32_t rateScale = 0;
  std::int32_t frameDuration = 0;
  std::int32_t duration = 0;
  std::int32_t movieTimeScale = 0;
  // The movie time scale the file itself states, before the description
  // rescales the movie: the precision of the durations the file stores.
  std::int32_t storedMovieTimeScale = 0;
  bool noFrameRate = false;

  // The picture.
  bool hasVideo = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t codedWidth = 0;
  std::int32_t codedHeight = 0;
  std::int32_t depth = 24;
  std::int32_t alphaKind = 0;
  bool hasPixelAspect = false;
  std::uint32_t pixelAspectNum = 0;
  std::uint32_t pixelAspectDen = 0;

  // Codec checks and the rule sets' answers.
  CodecRule depthKey;  // depthKey.status is the deep-colour answer
  CodecRule gammaKey;
  bool codecUsable = true;
  bool preferBGRA = false;
  bool forceBGRA = false;
  bool legacyCodecsAndGamma = false;

  // DV.
  bool dv525 = true;
  bool dvPulldownFound = false;
  bool dvPulldownAdvanced = false;
  std::int32_t dvPulldownPhase = 0;

  // The rendering path's offscreen world.
  qt::GWorldOwner offscreenWorld;
  qt::OSType offscreenWorldFormat = 0;

  // The sound as described.
  bool hasAudio = false;
  std::int32_t audioSampleRate = 0;
  std::int32_t audioSampleCount = 0;
  qt::AudioStreamBasicDescription audioFormat;
  bool audioIsCompressed = false;
  // The layout of more than two channels, a toolbox pointer block; kept
  // across closes with the rest of the description, freed with the object.
  void* audioChannelLayout = nullptr;
  std::uint32_t audioChannelLayoutSize = 0;
  bool audioIs51 = false;
  bool audioMergedTracks = false;
  bool audioSplitStreams = false;
  std::int32_t audioSplitChannelCount = 0;
  bool audioSingleChannel = false;
  std::int32_t audioSingleChannelIndex = 0;
  std::vector<std::int32_t> audioChannelMap;

  // Sound extraction and its read-ahead buffer.
  qt::AudioExtractionOwner audioExtraction;
  AudioBufferListOwner audioBufferList;
  std::int64_t audioBufferStart = 0;
  std::int64_t audioBufferFrames = 0;
  std::int64_t nextAudioPosition = 0;
  std::int64_t sequentialAudioPosition = 0;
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
