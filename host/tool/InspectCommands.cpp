// The engine's own view of a file, beside what the plug-in tells a host:
// the box tree and the tracks as the movie engine reads them.
#include <iostream>
#include <vector>

#include "host/tool/JsonOutput.h"
#include "host/tool/ToolSupport.h"
#include "media/inspect/Inspect.h"

namespace reelwick::tool {
namespace {

// A four-character code as it is stored, byte for byte (a '©' stays one),
// so a reader can match it against the file's own bytes.
Json TypeJson(std::uint32_t type) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text.push_back(static_cast<char>((type >> shift) & 0xFF));
  return HostText(text);
}

// The tree as nested arrays: each box's children under its "children".
// The walk tells a box before its children, so the array a box goes in is
// the one opened by the last box one level up.
class AtomTree : public media::AtomVisitor {
 public:
  void Atom(int depth, const media::AtomEntry& atom) override {
    if (depth < 0 || static_cast<std::size_t>(depth) > open_.size()) return;
    open_.resize(static_cast<std::size_t>(depth));
    Json& list = depth == 0 ? root_ : (*open_.back())["children"];
    list.push_back({{"type", TypeJson(atom.type)}, {"offset", atom.offset}, {"size", atom.size},
                    {"children", Json::array()}});
    open_.push_back(&list.back());
  }
  // A note explains a result code, which the answer carries already.
  void Note(int, const std::string&) override {}

  bool Empty() const { return root_.empty(); }
  Json Take() { return std::move(root_); }

 private:
  Json root_ = Json::array();
  // The box last told at each depth. Pointers into the tree stay good
  // because a box's array only grows after every deeper box is closed.
  std::vector<Json*> open_;
};

// Runs `answer` on each file. It returns the movie engine's code and
// whether the file opened at all; with --json it fills the answer, else it
// has printed the plain form.
int RunInspector(const char* command, const CommandLine& line,
                 int (*print)(const std::string&, std::ostream&),
                 int (*answer)(const std::string&, Json&, bool&)) {
  const std::vector<std::string>& files = line.files;
  const bool json = line.Has("--json");
  const bool named = files.size() > 1;
  int code = 0;
  for (const std::string& file : files) {
    int result = 0;
    if (json) {
      Json out;
      if (named) out["file"] = file;
      bool opened = true;
      result = answer(file, out, opened);
      if (opened) {
        PrintJson(out);
      } else if (named) {
        // As every command over several files: the line says the file did
        // not open, so the answers stay one per file.
        PrintJson(Json{{"file", file},
                       {"openResult", result},
                       {"error", file + ": the movie engine answered " + DescribeCode(result)}});
      }
    } else {
      if (named) std::cout << "file: " << file << "\n";
      result = print(file, std::cout);
    }
    std::cout.flush();
    if (result != 0) code = Fail(command, file + ": the movie engine answered " + DescribeCode(result), ExitFor(result));
  }
  return code;
}

int AtomsAnswer(const std::string& file, Json& out, bool& opened) {
  AtomTree tree;
  const int result = media::WalkAtoms(file, tree);
  // Nothing told at all: the file did not open or holds no box.
  opened = result == 0 || !tree.Empty();
  out["result"] = result;
  out["atoms"] = tree.Take();
  return result;
}

int TracksAnswer(const std::string& file, Json& out, bool& opened) {
  media::MovieSummary movie;
  const int result = media::SummarizeTracks(file, movie);
  // The summary is made only once the movie has opened and been read.
  opened = result == 0;
  out["result"] = result;
  out["timeScale"] = movie.timeScale;
  out["duration"] = movie.duration;
  out["tracks"] = Json::array();
  for (const media::TrackSummary& track : movie.tracks) {
    out["tracks"].push_back({{"index", track.index},
                             {"id", track.id},
                             {"type", TypeJson(track.type)},
                             {"codec", TypeJson(track.codec)},
                             {"enabled", track.enabled},
                             {"timeScale", track.timeScale},
                             {"duration", track.duration},
                             {"trackDuration", track.trackDuration},
                             {"samples", track.samples}});
  }
  return result;
}

int Atoms(const CommandLine& line) { return RunInspector("atoms", line, &media::PrintAtoms, &AtomsAnswer); }
int Tracks(const CommandLine& line) { return RunInspector("tracks", line, &media::PrintTracks, &TracksAnswer); }

// These read the file themselves, without the plug-in, so they take no
// host options.
const CommandRegistrar kAtoms({.name = "atoms",
                               .arguments = "FILE...",
                               .most = kMany,
                               .missing = "needs a file",
                               .summary = "print the file's box tree with offsets and sizes",
                               .options = {{"--json", "", "one JSON object a line instead of the plain form"}},
                               .details = "Offsets and sizes are in bytes from the start of the file.",
                               .examples = {{"atoms clip.mov", "every box of the file, children indented under "
                                                               "their parents"}},
                               .run = &Atoms});
const CommandRegistrar kTracks(
    {.name = "tracks",
     .arguments = "FILE...",
     .most = kMany,
     .missing = "needs a file",
     .summary = "print the movie engine's view: tracks, media, time scales, samples, codecs, edits",
     .options = {{"--json", "", "one JSON object a line instead of the plain form"}},
     .details = "Durations are in units of a time scale (units a second): a track's in the movie's, its media's "
                "in the media's own.",
     .examples = {{"tracks clip.mov", "each track's type, codec, time scale, duration, samples and edits"}},
     .run = &Tracks});

}  // namespace
}  // namespace reelwick::tool
