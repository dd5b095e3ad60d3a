#include "media/movie/UserDataBoxes.h"

#include "media/movie/Box.h"
#include "media/movie/ByteReader.h"

namespace media {

namespace {
constexpr std::size_t kItemHeaderSize = 8;
}  // namespace

UserData ReadUserDataBox(std::span<const std::uint8_t> payload) {
  UserData out;
  ByteReader reader(payload);
  while (reader.Remaining() >= kItemHeaderSize) {
    const std::uint32_t size = reader.U32();
    const std::uint32_t type = reader.U32();
    if (size < kItemHeaderSize || size - kItemHeaderSize > reader.Remaining()) break;
    const auto data = reader.Bytes(size - kItemHeaderSize);
    out.Add(type, std::vector<std::uint8_t>(data.begin(), data.end()));
  }
  return out;
}

bool ReadTextItem(std::span<const std::uint8_t> item, std::vector<TextEntry>& out) {
  out.clear();
  ByteReader reader(item);
  while (reader.Remaining() >= kTextEntryHeadSize) {
    const std::uint16_t size = reader.U16();
    const std::int16_t region = reader.S16();
    const auto text = reader.Bytes(size);
    if (!reader.Ok()) return false;
    out.push_back({region, text});
  }
  return reader.Remaining() == 0 && !out.empty();
}

bool ReadItemDataBox(std::span<const std::uint8_t> payload, ItemData& out) {
  ByteReader r(payload);
  const std::uint32_t kind = r.U32() & 0x00FFFFFF;
  r.Skip(4);  // locale
  if (!r.Ok()) return false;
  out.kind = kind;
  out.value = r.Rest();
  return true;
}

std::size_t MetaChildrenStart(std::span<const std::uint8_t> payload) {
  return payload.size() >= kFullBoxHeaderSize && GetU32(payload.data()) == 0 ? kFullBoxHeaderSize : 0;
}

}  // namespace media
