#pragma once
#include <cstdint>

#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Owner.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {
struct AudioBufferList;
}

// Movie audio extraction as the toolbox names it: begin on a movie, read and
// set its properties, fill buffer lists with float samples, end.
namespace reelwick::qt {

using QTPropertyClass = OSType;
using QTPropertyID = OSType;

constexpr QTPropertyClass kQTPropertyClass_MovieAudioExtraction_Audio = FourCC("xaud");
constexpr QTPropertyClass kQTPropertyClass_MovieAudioExtraction_Movie = FourCC("xmov");
constexpr QTPropertyID kQTMovieAudioExtractionAudioPropertyID_AudioStreamBasicDescription = FourCC("asbd");
constexpr QTPropertyID kQTMovieAudioExtractionAudioPropertyID_AudioChannelLayout = FourCC("clay");
constexpr QTPropertyID kQTMovieAudioExtractionMoviePropertyID_AllChannelsDiscrete = FourCC("disc");
constexpr QTPropertyID kQTMovieAudioExtractionMoviePropertyID_CurrentTime = FourCC("time");

constexpr std::uint32_t kQTMovieAudioExtractionComplete = 1;

constexpr std::uint32_t kAudioFormatLinearPCM = FourCC("lpcm");
constexpr std::uint32_t kAudioFormatFlagIsFloat = 0x1;
constexpr std::uint32_t kAudioFormatFlagIsNonInterleaved = 0x20;

OSStatus MovieAudioExtractionBegin(Movie movie, std::uint32_t flags, MovieAudioExtractionRef* outExtraction);
OSStatus MovieAudioExtractionEnd(MovieAudioExtractionRef extraction);
struct AudioExtractionEnder {
  void operator()(MovieAudioExtractionRef extraction) const { MovieAudioExtractionEnd(extraction); }
};
using AudioExtractionOwner = Owner<MovieAudioExtractionRef, AudioExtractionEnder>;
// 'xaud'/'asbd' (an AudioStreamBasicDescription), 'xaud'/'clay' (a channel
// layout, any size that holds its descriptions), 'xmov'/'disc' (one byte,
// a boolean), 'xmov'/'time' (a TimeRecord).
OSStatus MovieAudioExtractionGetProperty(MovieAudioExtractionRef extraction, QTPropertyClass propertyClass,
                                         QTPropertyID id, ByteCount size, void* value, ByteCount* sizeUsed);
OSStatus MovieAudioExtractionSetProperty(MovieAudioExtractionRef extraction, QTPropertyClass propertyClass,
                                         QTPropertyID id, ByteCount size, const void* value);
// Fills up to *frames frames; *frames receives the number delivered and
// *flags kQTMovieAudioExtractionComplete once the sound has ended.
OSStatus MovieAudioExtractionFillBuffer(MovieAudioExtractionRef extraction, std::uint32_t* frames,
                                        AudioBufferList* buffers, std::uint32_t* flags);

}  // namespace reelwick::qt
