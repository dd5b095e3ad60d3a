#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "media/components/ComponentRegistry.h"
#include "plugin/quicktime/Types.h"

// The component manager calls of the plug-in.
namespace reelwick::qt {

// A component is named by the registry's id; 0 is "none". An open instance
// has an id of its own and can be passed wherever a component is taken.
using Component = media::ComponentId;
using ComponentInstance = media::ComponentInstanceId;
using CodecComponent = Component;
using CodecType = OSType;
using ComponentDescription = media::ComponentDescription;

// Component flag of a component that is registered but unusable here.
constexpr std::uint32_t cmpIsMissing = media::kComponentIsMissing;

constexpr OSType decompressorComponentType = media::kDecompressorType;  // 'imdc'
constexpr OSType compressorComponentType = media::kCompressorType;      // 'imco'
constexpr OSType k64ARGBPixelFormat = media::k64ARGBPixelFormat;        // 'b64a'
constexpr OSErr noCodecErr = media::err::kNoCodec;
// The public resource in which a codec lists the pixel formats it delivers.
constexpr OSType codecPixelFormatsResourceType = media::kPixelFormatsResource;  // 'cpix'
constexpr OSErr badComponentInstance = media::err::kBadComponentInstance;
constexpr OSErr resNotFound = -192;

// The next component after `after` (0: from the first) that matches
// `looking`; 0 when none is left or `looking` is null.
Component FindNextComponent(Component after, const ComponentDescription* looking);

// Opens a component; `*instance` is 0 on failure.
OSErr OpenComponent(Component component, ComponentInstance* instance);
OSErr CloseComponent(ComponentInstance instance);
// The first usable component of that type and subtype, opened; 0 when none
// opens.
ComponentInstance OpenDefaultComponent(OSType componentType, OSType componentSubType);
// The component's version (major in the high word, revision in the low), or
// a negative error code (badComponentInstance) for an unknown instance.
std::int32_t GetComponentVersion(ComponentInstance instance);
// The component's description (flagsMask 0) and, when asked for, its name
// and information text. Takes an open instance as well.
OSErr GetComponentInfo(Component component, ComponentDescription* description,
                       std::string* name = nullptr, std::string* info = nullptr);

// A resource the component publishes, as stored: for 'cpix', big-endian
// four-character pixel formats, so the element count is the size over 4. The
// bytes belong to the caller. resNotFound when there is no such resource.
OSErr GetComponentPublicResource(Component component, OSType resourceType, std::int16_t resourceId,
                                 std::vector<std::uint8_t>* resource);

// One entry of the codec name list; typeName is a length-prefixed 8-bit
// string of at most 31 characters.
struct CodecNameSpec {
  CodecComponent codec = 0;
  CodecType cType = 0;
  unsigned char typeName[32] = {};
};

struct CodecNameSpecList {
  std::int16_t count = 0;
  std::vector<CodecNameSpec> list;  // count entries
};
using CodecNameSpecListPtr = CodecNameSpecList*;

// Every installed image codec with its component; showAll 1 includes those
// marked missing. The list belongs to the caller until DisposeCodecNameList.
OSErr GetCodecNameList(CodecNameSpecListPtr* list, std::int16_t showAll);
OSErr DisposeCodecNameList(CodecNameSpecListPtr list);

struct CodecInfo {
  unsigned char typeName[32] = {};  // length-prefixed, at most 31 characters
  std::int16_t version = 0;
  std::int16_t revisionLevel = 0;
  std::int32_t vendor = 0;
  std::uint32_t decompressFlags = 0;
  std::uint32_t compressFlags = 0;
  std::uint32_t formatFlags = 0;
};

// What the codec of that type tells about itself; `codec` 0 asks the first
// one of the type. noCodecErr when there is none.
OSErr GetCodecInfo(CodecInfo* info, CodecType cType, CodecComponent codec);

// The pixel formats the default decompressor of a media's description
// `index` (1-based) delivers those pictures in, best first: its 'cpix' list
// as the codec publishes it, narrowed for the engine's own decompressors,
// which know the pictures: 64-bit ARGB only where they carry more than 8
// bits a component (as the description says, or the start of its first
// sample where the codec keeps its depth there). noCodecErr when no
// decompressor of the description's type is installed;
// invalidSampleDescIndex for an index without a description; paramErr
// without a list.
OSErr GetMediaDecompressorPixelFormats(Media media, std::int32_t index, std::vector<OSType>* formats);

// The name of a compression type as a length-prefixed string (at most 255
// characters): the image codecs and the sound formats the engine knows.
// noCodecErr, with an empty name, for any other type; paramErr without a
// buffer.
OSErr GetCompressionName(CodecType compressorType, Str255 compressorName);

}  // namespace reelwick::qt
