// Prints the libavcodec decoders and encoders the engine can ask for, as
// FFmpeg's configure names them, so that a lean FFmpeg build carries those
// and no others:
//
//   decoders: NAME,NAME,...
//   encoders: NAME,NAME,...
//
// The video codecs come from the engine's codec catalog itself (this program
// links media/components/CodecCatalog.cpp); the sound decoders come from the
// codec ids the sound formats name, which the calling script passes in as
// REELWICK_SOUND_CODEC_IDS (a comma-separated list of AV_CODEC_ID_ names
// taken from media/audio/SoundFormat.cpp). A codec added to either reaches
// the lean build without a second list to keep.
//
// libavcodec answers a lookup by id with the first codec registered for it,
// so every built-in codec of an id is listed in registration order: the lean
// build then finds the one the full build finds, unless that one wraps an
// outside library or hardware (libdav1d, libx264, *_cuvid, *_vaapi), which a
// lean build never carries.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/components/CodecCatalog.h"

#ifndef REELWICK_SOUND_CODEC_IDS
#error "REELWICK_SOUND_CODEC_IDS names the sound decoders' codec ids"
#endif

namespace {

bool BuiltIn(const AVCodec* codec) {
  return codec->wrapper_name == nullptr && (codec->capabilities & AV_CODEC_CAP_HARDWARE) == 0;
}

// Every built-in codec of the ids, encoders or decoders, in registration
// order, each once.
std::vector<std::string> NamesFor(const std::vector<int>& ids, bool encoders) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  void* state = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&state)) {
    if ((encoders ? av_codec_is_encoder(codec) : av_codec_is_decoder(codec)) == 0 || !BuiltIn(codec)) continue;
    bool wanted = false;
    for (int id : ids) wanted = wanted || codec->id == static_cast<AVCodecID>(id);
    if (wanted && seen.insert(codec->name).second) names.push_back(codec->name);
  }
  return names;
}

void PrintLine(const char* label, const std::vector<std::string>& names) {
  std::printf("%s: ", label);
  for (std::size_t i = 0; i < names.size(); ++i) std::printf("%s%s", i ? "," : "", names[i].c_str());
  std::printf("\n");
}

}  // namespace

int main() {
  std::vector<int> video;
  for (const auto& entry : media::CodecCatalog()) video.push_back(entry.avCodecId);
  const std::vector<int> sound = {REELWICK_SOUND_CODEC_IDS};

  std::vector<int> decoded = video;
  decoded.insert(decoded.end(), sound.begin(), sound.end());
  const std::vector<std::string> decoders = NamesFor(decoded, false);
  // The compressors the engine registers are the catalog's codecs that
  // have an encoder; the tool writes its frames as PNG, a catalog codec.
  const std::vector<std::string> encoders = NamesFor(video, true);

  // An id that only an outside library serves on this machine leaves
  // nothing to build; say so, as that codec will be missing from the lean
  // build.
  for (int id : decoded) {
    bool served = false;
    void* state = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&state)) {
      served = served || (codec->id == static_cast<AVCodecID>(id) && av_codec_is_decoder(codec) && BuiltIn(codec));
    }
    if (!served) std::fprintf(stderr, "no built-in decoder for %s\n", avcodec_get_name(static_cast<AVCodecID>(id)));
  }
  if (decoders.empty() || encoders.empty()) {
    std::fprintf(stderr, "no codecs found: is this libavcodec the one the engine builds against?\n");
    return 1;
  }
  PrintLine("decoders", decoders);
  PrintLine("encoders", encoders);
  return 0;
}
