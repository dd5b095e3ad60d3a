/*
 * Serves the two calls that set up timecode media: one only validates display flags, the other
 * rewrites a sample description to carry a given source reference. Both first insist on a handler
 * whose media is of type 'tmcd', and both leave their result as the movie error.
 */
#include "plugin/quicktime/TimeCodeEditing.h"

#include <span>

#include "media/movie/Media.h"
#include "media/movie/MovieErrors.h"
#include "media/write/MovieEditing.h"

namespace reelwick::qt {

namespace {

HandlerError Answer(OSErr result) {
  media::SetMoviesError(result);
  return result;
}

media::Media* TimeCodeMedia(MediaHandler handler) {
  // A handler is its media seen through the handler calls.
  auto* media = reinterpret_cast<media::Media*>(handler);
  return media && media->handlerType == media::FourCC("tmcd") ? media : nullptr;
}

}  // namespace

HandlerError TCSetTimeCodeFlags(MediaHandler handler, std::int32_t flags, std::int32_t flagsMask) {
  if (!TimeCodeMedia(handler)) return Answer(invalidMedia);
  // An unknown bit in either argument is refused: flags 0 with mask 2 gives paramErr.
  if (((flags | flagsMask) & ~tcdfShowTimeCode) != 0) return Answer(paramErr);
  return Answer(noErr);
}

HandlerError TCSetSourceRef(MediaHandler handler, TimeCodeDescriptionHandle description, UserData srcRefH) {
  if (!TimeCodeMedia(handler)) return Answer(invalidMedia);
  if (!description || !*description || !srcRefH) return Answer(paramErr);
  if (GetHandleSize(description) < static_cast<Size>(sizeof(TimeCodeDescription))) {
    return Answer(media::err::kInvalidSampleDescription);
  }
  auto* begin = reinterpret_cast<const std::uint8_t*>(*description);
  // The span points into the handle's own block, so it must not be used after SetHandleBytes,
  // which may move that block.
  auto replaced = media::WithSourceReference(
      std::span<const std::uint8_t>(begin, static_cast<std::size_t>(GetHandleSize(description))), *srcRefH);
  if (!SetHandleBytes(description, replaced.data(), replaced.size())) return Answer(memFullErr);
  return Answer(noErr);
}

}  // namespace reelwick::qt
