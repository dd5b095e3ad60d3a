#include "DVTestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

namespace dvtest {

std::string StreamPath(const std::string& name) {
  const std::string fixture = "fixture_";
  if (name.rfind(fixture, 0) == 0)
    return std::string(REELWICK_FIXTURES) + "/" + name.substr(fixture.size()) + ".dv";
  return std::string(REELWICK_DVSTREAM_FILES) + "/" + name + ".dv";
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

std::string WriteScratch(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : test)
    if (c == '/') c = '_';
  const std::filesystem::path dir = std::filesystem::path(REELWICK_DVSTREAM_SCRATCH) / test;
  std::filesystem::create_directories(dir);
  const std::string path = (dir / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return path;
}

namespace {

struct PipeCloser {
  void operator()(std::FILE* pipe) const { ::pclose(pipe); }
};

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
  while (std::getline(in, item, '|')) {
    const auto eq = item.find('=');
    if (eq != std::string::npos) fields[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return fields;
}

int Int(const std::map<std::string, std::string>& fields, const std::string& key) {
  const auto it = fields.find(key);
  if (it == fields.end() || it->second.empty() || it->second == "N/A") return 0;
  return std::stoi(it->second);
}

}  // namespace

Probe ReadFfprobeJson(const std::string& path) {
  // ffprobe's pretty JSON puts one key per line; only the keys of the
  // objects directly inside "packets" and "streams" matter here.
  Probe probe;
  std::ifstream in(path);
  std::string line;
  std::string section;
  int depth = 0;
  std::map<std::string, std::string> object;
  auto unquote = [](std::string text) {
    while (!text.empty() && (text.back() == ',' || text.back() == ' ')) text.pop_back();
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
      text = text.substr(1, text.size() - 2);
    return text;
  };
  bool sawVideo = false;
  int firstAudio = -1;
  std::map<int, std::vector<ProbedPacket>> audioPacketsByStream;
  while (std::getline(in, line)) {
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const std::string text = line.substr(first);
    if (depth == 1 && text.rfind("\"packets\": [", 0) == 0) { section = "packets"; continue; }
    if (depth == 1 && text.rfind("\"streams\": [", 0) == 0) { section = "streams"; continue; }
    if (text[0] == '{') {
      ++depth;
      if (depth == 2) object.clear();
      continue;
    }
    if (text[0] == '}') {
      if (depth == 2 && section == "packets" &&
          (object["codec_type"] == "video" || object["codec_type"] == "audio")) {
        const ProbedPacket packet{std::stoull(object["pos"]),
                                  static_cast<std::uint32_t>(std::stoul(object["size"])),
                                  std::stod(object["pts_time"])};
        if (object["codec_type"] == "video") {
          probe.videoPackets.push_back(packet);
        } else {
          // Packets come before the streams in ffprobe's output, so keep them
          // by stream and pick the first audio stream's at the end.
          audioPacketsByStream[std::stoi(object["stream_index"])].push_back(packet);
        }
      } else if (depth == 2 && section == "streams") {
        if (object["codec_type"] == "video" && !sawVideo) {
          sawVideo = true;
          probe.width = std::stoi(object["width"]);
          probe.height = std::stoi(object["height"]);
          probe.codecName = object["codec_name"];
          const std::string rate = object["r_frame_rate"];
          probe.rateNumerator = std::stoi(rate.substr(0, rate.find('/')));
          probe.rateDenominator = std::stoi(rate.substr(rate.find('/') + 1));
        } else if (object["codec_type"] == "audio") {
          if (firstAudio < 0) firstAudio = std::stoi(object["index"]);
          probe.audio.push_back({std::stoi(object["sample_rate"]), std::stoi(object["channels"]),
                                 object["codec_name"], object["codec_tag_string"]});
        }
      }
      --depth;
      continue;
    }
    if (text[0] == ']') {
      if (depth == 1) section.clear();
      continue;
    }
    if (text.back() == '{') {  // a nested object: "tags": {
      ++depth;
      continue;
    }
    if (depth == 2 && text[0] == '"') {
      const auto colon = text.find("\": ");
      if (colon != std::string::npos)
        object[text.substr(1, colon - 1)] = unquote(text.substr(colon + 3));
    }
  }
  if (firstAudio >= 0) probe.firstAudioPackets = audioPacketsByStream[firstAudio];
  probe.ok = sawVideo;
  return probe;
}

Probe RunFfprobe(const std::string& path) {
  Probe probe;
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
  if (videoIndex < 0) return probe;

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
