/*
 * Answers extension and property queries on sample descriptions. The native-order handle is first
 * turned into its stored big-endian form, and values are then read from that copy, so the caller's
 * handle is not changed. Each property query runs one reader, ImageProperty or SoundProperty,
 * which fills a byte vector; Info then reports its size, or Copy hands out its bytes. Nothing is
 * cached between calls, so the info call and the get call each read the description afresh.
 */
#include "plugin/quicktime/Descriptions.h"

#include <cstring>
#include <vector>

#include "media/movie/ByteReader.h"
#include "media/movie/Descriptions.h"

namespace reelwick::qt {

namespace {

// Gives an empty vector for a null or emptied handle; otherwise the media type tells the converter
// which layout the bytes have.
std::vector<std::uint8_t> Stored(Handle description, std::uint32_t mediaType) {
  if (!description || !*description) return {};
  auto* begin = reinterpret_cast<const std::uint8_t*>(*description);
  return media::ToStoredDescription(mediaType, std::span<const std::uint8_t>(begin, GetHandleSize(description)));
}

// Appends the value's bytes just as they lie in memory, so what was read with GetU16 or GetU32
// reaches the caller in native order.
template <typename T>
void Put(std::vector<std::uint8_t>& out, T value) {
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// A property's value in native order; an error when the description lacks it.
OSErr ImageProperty(Handle description, QTPropertyClass propertyClass, QTPropertyID id,
                    std::vector<std::uint8_t>& value) {
  value.clear();
  if (!description || !*description) return paramErr;
  if (propertyClass != kQTPropertyClass_ImageDescription) return kQTPropertyNotSupportedErr;
  auto stored = Stored(description, FourCC("vide"));
  // Guards the reads at fixed offsets 32 and 34 below, which do no bounds check of their own.
  if (stored.size() < media::kImageDescriptionSize) return paramErr;
  std::span<const std::uint8_t> extension;
  // Looks up the first extension of a type and leaves its payload in `extension`. The span owns no
  // bytes, so `stored` has to stay alive and unchanged while a case reads from it.
  auto find = [&](std::uint32_t type) {
    return media::FindDescriptionExtension(FourCC("vide"), stored, type, 1, extension);
  };
  switch (id) {
    case kICMImageDescriptionPropertyID_EncodedWidth:
      // The stored 16 bits are signed and are widened with their sign: 0x0280 gives 640, 0xFFFF
      // gives -1.
      Put<std::int32_t>(value, static_cast<std::int16_t>(media::GetU16(stored.data() + 32)));
      return noErr;
    case kICMImageDescriptionPropertyID_EncodedHeight:
      Put<std::int32_t>(value, static_cast<std::int16_t>(media::GetU16(stored.data() + 34)));
      return noErr;
    case kICMImageDescriptionPropertyID_PixelAspectRatio: {
      // Starts at 1:1, which is what gets reported if the reader leaves the values alone; this
      // property therefore never fails for lack of an extension.
      std::uint32_t horizontal = 1, vertical = 1;
      media::ReadPixelAspect(stored, horizontal, vertical);
      Put(value, horizontal);
      Put(value, vertical);
      return noErr;
    }
    case kICMImageDescriptionPropertyID_CleanAperture:
      if (!find(FourCC("clap")) || extension.size() < 32) return kQTPropertyNotSupportedErr;
      // Eight 32-bit fields make 32 bytes; any payload beyond them is ignored.
      for (int i = 0; i < 8; ++i) Put(value, media::GetU32(extension.data() + 4 * i));
      return noErr;
    case kICMImageDescriptionPropertyID_FieldInfo:
      if (!find(FourCC("fiel")) || extension.size() < 2) return kQTPropertyNotSupportedErr;
      // Two separate bytes, so there is no byte order to convert.
      value.assign(extension.begin(), extension.begin() + 2);
      return noErr;
    case kICMImageDescriptionPropertyID_GammaLevel:
      if (!find(FourCC("gama")) || extension.size() < 4) return kQTPropertyNotSupportedErr;
      Put(value, media::GetU32(extension.data()));
      return noErr;
    case kICMImageDescriptionPropertyID_NCLCColorInfo: {
      if (!find(FourCC("colr")) || extension.size() < 10) return kQTPropertyNotSupportedErr;
      std::uint32_t kind = media::GetU32(extension.data());
      // Both kinds hold their three 16-bit codes at offsets 4, 6 and 8, so either is accepted and
      // reported as 'nclc'. The value is 4 + 3 * 2 = 10 bytes; anything an 'nclx' payload has
      // after that is dropped.
      if (kind != FourCC("nclc") && kind != FourCC("nclx")) return kQTPropertyNotSupportedErr;
      Put(value, FourCC("nclc"));
      for (int i = 0; i < 3; ++i) Put(value, media::GetU16(extension.data() + 4 + 2 * i));
      return noErr;
    }
    default:
      return kQTPropertyNotSupportedErr;
  }
}

// Sound counterpart of ImageProperty. It makes no size check itself but passes the stored bytes to
// the media readers and returns their error codes unchanged.
OSErr SoundProperty(Handle description, QTPropertyClass propertyClass, QTPropertyID id,
                    std::vector<std::uint8_t>& value) {
  value.clear();
  if (!description || !*description) return paramErr;
  if (propertyClass != kQTPropertyClass_SoundDescription) return kQTPropertyNotSupportedErr;
  auto stored = Stored(description, FourCC("soun"));
  if (id == kQTSoundDescriptionPropertyID_AudioStreamBasicDescription) {
    media::StreamDescription stream;
    OSErr result = media::ReadStreamDescription(stored, stream);
    if (result != noErr) return result;
    value.resize(sizeof stream);
    std::memcpy(value.data(), &stream, sizeof stream);
    return noErr;
  }
  if (id == kQTSoundDescriptionPropertyID_AudioChannelLayout) return media::ReadChannelLayout(stored, value);
  return kQTPropertyNotSupportedErr;
}

// Each output is optional. On failure they are set to zero, so a caller that ignores the result
// still sees size 0; on success the reported type is the property id itself.
OSErr Info(OSErr result, const std::vector<std::uint8_t>& value, QTPropertyID id, OSType* type, ByteCount* size,
           std::uint32_t* flags) {
  if (type) *type = result == noErr ? id : 0;
  if (size) *size = result == noErr ? value.size() : 0;
  if (flags) *flags = result == noErr ? 1 : 0;  // can be read now
  return result;
}

// A larger buffer is accepted and `sizeUsed` tells how much was filled: a 40-byte value in a
// 48-byte buffer reports 40. With a 32-byte buffer nothing is written and `sizeUsed` stays 0.
OSErr Copy(OSErr result, const std::vector<std::uint8_t>& value, ByteCount size, void* out, ByteCount* sizeUsed) {
  if (sizeUsed) *sizeUsed = 0;
  if (result != noErr) return result;
  if (!out) return paramErr;
  if (size < value.size()) return kQTPropertyBadValueSizeErr;
  std::memcpy(out, value.data(), value.size());
  if (sizeUsed) *sizeUsed = value.size();
  return noErr;
}

}  // namespace

OSErr GetImageDescriptionExtension(ImageDescriptionHandle description, Handle* extension, OSType type,
                                   std::int32_t index) {
  // Cleared before the checks so that every error return leaves the caller with null.
  if (extension) *extension = nullptr;
  if (!description || !*description || !extension) return paramErr;
  auto stored = Stored(description, FourCC("vide"));
  std::span<const std::uint8_t> payload;
  if (!media::FindDescriptionExtension(FourCC("vide"), stored, type, index, payload)) return paramErr;
  Handle made = NewHandle(static_cast<Size>(payload.size()));
  if (!made) return memFullErr;
  // An extension without payload still succeeds, with a handle of size 0; only the copy is
  // skipped.
  if (!payload.empty()) std::memcpy(*made, payload.data(), payload.size());
  *extension = made;
  return noErr;
}

// Having no extension of the type is a success with count 0, whereas GetImageDescriptionExtension
// reports paramErr for it.
OSErr CountImageDescriptionExtensionType(ImageDescriptionHandle description, OSType type, std::int32_t* count) {
  if (count) *count = 0;
  if (!description || !*description || !count) return paramErr;
  auto stored = Stored(description, FourCC("vide"));
  for (const auto& extension : media::DescriptionExtensions(FourCC("vide"), stored)) {
    if (extension.type == type) ++*count;
  }
  return noErr;
}

OSErr ICMImageDescriptionGetPropertyInfo(ImageDescriptionHandle description, QTPropertyClass propertyClass,
                                         QTPropertyID id, OSType* type, ByteCount* size, std::uint32_t* flags) {
  std::vector<std::uint8_t> value;
  // The reader fills `value` while the arguments are evaluated. This works in whatever order that
  // happens because Info takes the vector by reference; taking it by value could copy it while
  // still empty.
  return Info(ImageProperty(description, propertyClass, id, value), value, id, type, size, flags);
}

OSErr ICMImageDescriptionGetProperty(ImageDescriptionHandle description, QTPropertyClass propertyClass,
                                     QTPropertyID id, ByteCount size, void* value, ByteCount* sizeUsed) {
  std::vector<std::uint8_t> bytes;
  // Copy also depends on receiving `bytes` by reference, since the reader fills it within the same
  // call expression.
  return Copy(ImageProperty(description, propertyClass, id, bytes), bytes, size, value, sizeUsed);
}

OSErr QTSoundDescriptionGetPropertyInfo(SoundDescriptionHandle description, QTPropertyClass propertyClass,
                                        QTPropertyID id, OSType* type, ByteCount* size, std::uint32_t* flags) {
  std::vector<std::uint8_t> value;
  return Info(SoundProperty(description, propertyClass, id, value), value, id, type, size, flags);
}

OSErr QTSoundDescriptionGetProperty(SoundDescriptionHandle description, QTPropertyClass propertyClass,
                                    QTPropertyID id, ByteCount size, void* value, ByteCount* sizeUsed) {
  std::vector<std::uint8_t> bytes;
  return Copy(SoundProperty(description, propertyClass, id, bytes), bytes, size, value, sizeUsed);
}

}  // namespace reelwick::qt
