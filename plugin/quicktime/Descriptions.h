#pragma once
#include <cstdint>

#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Types.h"

// Sample description layouts as handed over in memory (native byte order;
// extensions after them as stored), and the description property calls.
namespace reelwick::qt {

#pragma pack(push, 1)
struct SampleDescription {
  std::int32_t descSize;
  OSType dataFormat;
  std::int32_t resvd1;
  std::int16_t resvd2;
  std::int16_t dataRefIndex;
};

struct ImageDescription {
  std::int32_t idSize;
  OSType cType;
  std::int32_t resvd1;
  std::int16_t resvd2;
  std::int16_t dataRefIndex;
  std::int16_t version;
  std::int16_t revisionLevel;
  std::int32_t vendor;
  std::uint32_t temporalQuality;
  std::uint32_t spatialQuality;
  std::int16_t width;
  std::int16_t height;
  Fixed hRes;
  Fixed vRes;
  std::int32_t dataSize;
  std::int16_t frameCount;
  unsigned char name[32];  // length-prefixed
  std::int16_t depth;
  std::int16_t clutID;
};

struct SoundDescription {
  std::int32_t descSize;
  OSType dataFormat;
  std::int32_t resvd1;
  std::int16_t resvd2;
  std::int16_t dataRefIndex;
  std::int16_t version;
  std::int16_t revlevel;
  std::int32_t vendor;
  std::int16_t numChannels;
  std::int16_t sampleSize;
  std::int16_t compressionID;
  std::int16_t packetSize;
  std::uint32_t sampleRate;  // unsigned 16.16
};

struct SoundDescriptionV1 {
  SoundDescription desc;
  std::uint32_t samplesPerPacket;
  std::uint32_t bytesPerPacket;
  std::uint32_t bytesPerFrame;
  std::uint32_t bytesPerSample;
};

struct SoundDescriptionV2 {
  std::int32_t descSize;
  OSType dataFormat;
  std::int32_t resvd1;
  std::int16_t resvd2;
  std::int16_t dataRefIndex;
  std::int16_t version;
  std::int16_t revlevel;
  std::int32_t vendor;
  std::int16_t always3;
  std::int16_t always16;
  std::int16_t alwaysMinus2;
  std::int16_t always0;
  std::uint32_t always65536;
  std::uint32_t sizeOfStructOnly;
  double audioSampleRate;
  std::uint32_t numAudioChannels;
  std::int32_t always7F000000;
  std::uint32_t constBitsPerChannel;
  std::uint32_t formatSpecificFlags;
  std::uint32_t constBytesPerAudioPacket;
  std::uint32_t constLPCMFramesPerAudioPacket;
};

struct TimeCodeDef {
  std::int32_t flags;
  TimeScale fTimeScale;
  TimeValue frameDuration;
  std::uint8_t numFrames;
  std::uint8_t padding;
};

struct TimeCodeDescription {
  std::int32_t descSize;
  OSType dataFormat;
  std::int32_t resvd1;
  std::int16_t resvd2;
  std::int16_t dataRefIndex;
  std::int32_t flags;
  TimeCodeDef timeCodeDef;
  // The source reference user data follows, as stored.
};
#pragma pack(pop)
static_assert(sizeof(SampleDescription) == 16);
static_assert(sizeof(ImageDescription) == 86);
static_assert(sizeof(SoundDescription) == 36);
static_assert(sizeof(SoundDescriptionV1) == 52);
static_assert(sizeof(SoundDescriptionV2) == 72);
static_assert(sizeof(TimeCodeDescription) == 34);

// The description in a handle as the given layout; null when the handle is
// too small for it.
template <typename T>
T* DescriptionAs(Handle handle) {
  return handle && *handle && GetHandleSize(handle) >= static_cast<Size>(sizeof(T)) ? reinterpret_cast<T*>(*handle)
                                                                                   : nullptr;
}

// The `index`-th (1-based) image description extension of `type`, its
// payload as stored, into a new handle; paramErr (and null) when there is
// none.
OSErr GetImageDescriptionExtension(ImageDescriptionHandle description, Handle* extension, OSType type,
                                   std::int32_t index);
OSErr CountImageDescriptionExtensionType(ImageDescriptionHandle description, OSType type, std::int32_t* count);

constexpr QTPropertyClass kQTPropertyClass_ImageDescription = FourCC("idsc");
constexpr QTPropertyID kICMImageDescriptionPropertyID_EncodedWidth = FourCC("encw");
constexpr QTPropertyID kICMImageDescriptionPropertyID_EncodedHeight = FourCC("ench");
constexpr QTPropertyID kICMImageDescriptionPropertyID_PixelAspectRatio = FourCC("pasp");
constexpr QTPropertyID kICMImageDescriptionPropertyID_CleanAperture = FourCC("clap");
constexpr QTPropertyID kICMImageDescriptionPropertyID_FieldInfo = FourCC("fiel");
constexpr QTPropertyID kICMImageDescriptionPropertyID_GammaLevel = FourCC("gama");
constexpr QTPropertyID kICMImageDescriptionPropertyID_NCLCColorInfo = FourCC("nclc");

// Image description properties, values in native byte order: 'encw' and
// 'ench' (SInt32, the stored width and height), 'pasp' (two UInt32:
// horizontal and vertical spacing; the 'pasp' extension, else the usual
// spacing of the DV formats, else 1:1), 'clap' (eight SInt32), 'fiel' (two
// bytes), 'gama' (Fixed), 'nclc' (type then three UInt16).
// kQTPropertyNotSupportedErr for a property the description lacks,
// kQTPropertyBadValueSizeErr for a buffer of the wrong size.
OSErr ICMImageDescriptionGetPropertyInfo(ImageDescriptionHandle description, QTPropertyClass propertyClass,
                                         QTPropertyID id, OSType* type, ByteCount* size, std::uint32_t* flags);
OSErr ICMImageDescriptionGetProperty(ImageDescriptionHandle description, QTPropertyClass propertyClass,
                                     QTPropertyID id, ByteCount size, void* value, ByteCount* sizeUsed);

constexpr QTPropertyClass kQTPropertyClass_SoundDescription = FourCC("sdes");
constexpr QTPropertyID kQTSoundDescriptionPropertyID_AudioStreamBasicDescription = FourCC("asbd");
constexpr QTPropertyID kQTSoundDescriptionPropertyID_AudioChannelLayout = FourCC("clay");

// Sound description properties: 'asbd' (the 40-byte stream description)
// and 'clay' (the channel layout: tag, bitmap, count, descriptions; its
// size from the info call).
OSErr QTSoundDescriptionGetPropertyInfo(SoundDescriptionHandle description, QTPropertyClass propertyClass,
                                        QTPropertyID id, OSType* type, ByteCount* size, std::uint32_t* flags);
OSErr QTSoundDescriptionGetProperty(SoundDescriptionHandle description, QTPropertyClass propertyClass,
                                    QTPropertyID id, ByteCount size, void* value, ByteCount* sizeUsed);

// The channel layout as the sound property gives it.
struct AudioChannelDescription {
  std::uint32_t mChannelLabel;
  std::uint32_t mChannelFlags;
  float mCoordinates[3];
};
struct AudioChannelLayout {
  std::uint32_t mChannelLayoutTag;
  std::uint32_t mChannelBitmap;
  std::uint32_t mNumberChannelDescriptions;
  AudioChannelDescription mChannelDescriptions[1];
};
constexpr std::uint32_t kAudioChannelLayoutTag_UseChannelDescriptions = 0;
constexpr std::uint32_t kAudioChannelLayoutTag_UseChannelBitmap = 1u << 16;
constexpr std::uint32_t kAudioChannelLayoutTag_Mono = (100u << 16) | 1;
constexpr std::uint32_t kAudioChannelLayoutTag_Stereo = (101u << 16) | 2;

}  // namespace reelwick::qt
