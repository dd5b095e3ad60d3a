/*
 * Supplies the DV stream tests with input paths, scratch files and ffprobe's description of a
 * file. A Probe is filled in one of two ways: by running ffprobe and splitting its compact text,
 * or by parsing saved JSON. Both take the first video stream, list the audio streams, and collect
 * packets for the video and the first audio stream. A file that cannot be read gives an empty
 * result or leaves Probe::ok false, so callers test these before they use the data.
 */
#include "DVTestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

namespace dvtest {

std::string StreamPath(const std::string& name) {
  const std::string fixture = "fixture_";
  if (name.rfind(fixture, 0) == 0)
    return std::string(REELWICK_FIXTURES) + "/" + name.substr(fixture.size()) + ".dv";
  return std::string(REELWICK_DVSTREAM_FILES) + "/" + name + ".dv";
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  // A file that cannot be opened gives an empty vector, not an error.
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

std::string WriteScratch(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  // This is null outside a running test, so WriteScratch may be called only from a test body or
  // its fixture.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Parameterized names contain a slash, which would add a directory level:
  // DVStreamAudio.ReadsTheSourcePack/rate44k becomes DVStreamAudio.ReadsTheSourcePack_rate44k.
  std::string test = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : test)
    if (c == '/') c = '_';
  const std::filesystem::path dir = std::filesystem::path(REELWICK_DVSTREAM_SCRATCH) / test;
  std::filesystem::create_directories(dir);
  const std::string path = (dir / name).string();
  // The stream closes on return, so the bytes are flushed before the caller opens the path.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return path;
}

namespace {

struct PipeCloser {
  void operator()(std::FILE* pipe) const { ::pclose(pipe); }
};

// Returns the command's standard output. The exit status is dropped, so a failed command shows up
// only as empty or short output.
std::string RunCommand(const std::string& command) {
  std::unique_ptr<std::FILE, PipeCloser> pipe(::popen(command.c_str(), "r"));
  if (!pipe) return {};
  std::string output;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) output.append(buffer, got);
  return output;
}

// "a=1|b=2" into a map.
std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::stringstream in(line);
  std::string item;
  // Items without an equals sign are dropped. The split is at the first one, so a value may hold
  // more, and a repeated key keeps its last value.
  while (std::getline(in, item, '|')) {
    const auto eq = item.find('=');
    if (eq != std::string::npos) fields[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return fields;
}

// Absent, empty and N/A fields all read as 0; other text that does not start with a number makes
// stoi throw.
int Int(const std::map<std::string, std::string>& fields, const std::string& key) {
  const auto it = fields.find(key);
  if (it == fields.end() || it->second.empty() || it->second == "N/A") return 0;
  return std::stoi(it->second);
}

}  // namespace

Probe ReadFfprobeJson(const std::string& path) {
  Probe probe;
  std::ifstream in(path);
  // With exceptions turned off, bad or absent input yields a discarded value, and the caller gets
  // a Probe with ok false.
  const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return probe;
  // ffprobe writes most numbers as strings and a few as numbers; the
  // fields are read as text either way.
  auto text = [](const nlohmann::json& object, const char* key) -> std::string {
    const auto found = object.find(key);
    if (found == object.end()) return "";
    return found->is_string() ? found->get<std::string>() : found->dump();
  };
  // Used when a section is missing. It is a named object because streams and packets are
  // references and need something that outlives them. The contains check comes first since
  // operator[] on a const object needs the key to exist.
  const nlohmann::json empty = nlohmann::json::array();
  const nlohmann::json& streams = json.contains("streams") ? json["streams"] : empty;
  const nlohmann::json& packets = json.contains("packets") ? json["packets"] : empty;
  bool sawVideo = false;
  int firstAudio = -1;
  for (const nlohmann::json& stream : streams) {
    const std::string type = text(stream, "codec_type");
    if (type == "video" && !sawVideo) {
      sawVideo = true;
      probe.width = std::stoi(text(stream, "width"));
      probe.height = std::stoi(text(stream, "height"));
      probe.codecName = text(stream, "codec_name");
      const std::string rate = text(stream, "r_frame_rate");
      probe.rateNumerator = std::stoi(rate.substr(0, rate.find('/')));
      probe.rateDenominator = std::stoi(rate.substr(rate.find('/') + 1));
    } else if (type == "audio") {
      // Keeps ffprobe's stream index, which the packet loop uses to pass over packets of later
      // audio streams.
      if (firstAudio < 0) firstAudio = std::stoi(text(stream, "index"));
      probe.audio.push_back({std::stoi(text(stream, "sample_rate")), std::stoi(text(stream, "channels")),
                             text(stream, "codec_name"), text(stream, "codec_tag_string")});
    }
  }
  for (const nlohmann::json& packet : packets) {
    const std::string type = text(packet, "codec_type");
    if (type != "video" && type != "audio") continue;
    const ProbedPacket probed{std::stoull(text(packet, "pos")),
                              static_cast<std::uint32_t>(std::stoul(text(packet, "size"))),
                              std::stod(text(packet, "pts_time"))};
    if (type == "video") {
      probe.videoPackets.push_back(probed);
    } else if (std::stoi(text(packet, "stream_index")) == firstAudio) {
      probe.firstAudioPackets.push_back(probed);
    }
  }
  probe.ok = sawVideo;
  return probe;
}

Probe RunFfprobe(const std::string& path) {
  Probe probe;
  // compact=p=0 leaves out the section name, so a line is plain key=value items joined by bars, as
  // Fields expects.
  const std::string streams = RunCommand(
      "ffprobe -v error -show_entries "
      "stream=index,codec_type,codec_name,codec_tag_string,width,height,r_frame_rate,sample_rate,channels "
      "-of compact=p=0 '" + path + "' 2>/dev/null");
  std::stringstream lines(streams);
  std::string line;
  int videoIndex = -1;
  int audioIndex = -1;
  while (std::getline(lines, line)) {
    auto fields = Fields(line);
    const auto type = fields.find("codec_type");
    if (type == fields.end()) continue;
    if (type->second == "video" && videoIndex < 0) {
      videoIndex = Int(fields, "index");
      probe.width = Int(fields, "width");
      probe.height = Int(fields, "height");
      probe.codecName = fields["codec_name"];
      probe.codecTag = fields["codec_tag_string"];
      const std::string rate = fields.count("r_frame_rate") ? fields.at("r_frame_rate") : "";
      const auto slash = rate.find('/');
      if (slash != std::string::npos) {
        probe.rateNumerator = std::stoi(rate.substr(0, slash));
        probe.rateDenominator = std::stoi(rate.substr(slash + 1));
      }
    } else if (type->second == "audio") {
      if (audioIndex < 0) audioIndex = Int(fields, "index");
      probe.audio.push_back({Int(fields, "sample_rate"), Int(fields, "channels"),
                             fields["codec_name"], fields["codec_tag_string"]});
    }
  }
  // Also reached when ffprobe could not run and printed nothing; ok is still false.
  if (videoIndex < 0) return probe;

  // Runs ffprobe once per stream, as the packet lines carry no stream index. A packet without a
  // time gets -1, which cannot match a frame time of zero or more.
  auto packetsOf = [&](int index) {
    std::vector<ProbedPacket> list;
    const std::string packets = RunCommand(
        "ffprobe -v error -select_streams " + std::to_string(index) +
        " -show_entries packet=pos,size,pts_time -of compact=p=0 '" + path + "' 2>/dev/null");
    std::stringstream packetLines(packets);
    std::string packetLine;
    while (std::getline(packetLines, packetLine)) {
      const auto fields = Fields(packetLine);
      if (!fields.count("pos")) continue;
      const auto time = fields.find("pts_time");
      list.push_back(
          {std::stoull(fields.at("pos")), static_cast<std::uint32_t>(Int(fields, "size")),
           time == fields.end() || time->second == "N/A" ? -1.0 : std::stod(time->second)});
    }
    return list;
  };
  probe.videoPackets = packetsOf(videoIndex);
  if (audioIndex >= 0) probe.firstAudioPackets = packetsOf(audioIndex);
  probe.ok = true;
  return probe;
}

}  // namespace dvtest
