/*
 * Gives the write tests scratch folders, fixture copies, an opened importer, and ways to inspect
 * what a write left on disk. A typical test copies a fixture into a TempDir, opens an Importer on
 * it, runs a selector, then judges the result through ffmpeg, ffprobe or a movie freshly read by
 * OpenMovie. That second reading shares nothing with the importer's own movie, so it shows what
 * was really saved. Process-wide setup happens once, when the first Importer is built.
 */
#include "tests/write/WriteSupport.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <unistd.h>

#include "media/movie/DataFile.h"
#include "media/movie/MovieReader.h"
#include "media/write/MovieBoxWriter.h"
#include "media/write/MovieEditing.h"
#include "media/write/MovieStorage.h"
#include "media/write/SourceBoxes.h"
#include "platform/quillon/Dir.h"
#include "platform/vlt/Application.h"
#include "plugin/quicktime/Environment.h"

namespace reelwick::writetest {

std::string Fixture(const std::string& name) { return std::string(REELWICK_FIXTURES) + "/" + name; }

// Parameterized tests have slashes in their names, which would otherwise nest folders:
// "Fixtures/UserDataWriter" becomes "Fixtures_UserDataWriter". The process id and counter keep
// folders apart when test processes run side by side or one test makes several.
TempDir::TempDir() {
  static int counter = 0;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "-" + info->name() : "write";
  for (auto& c : name) {
    if (c == '/') c = '_';
  }
  root_ = std::filesystem::temp_directory_path() /
          ("reelwick-write-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + name);
  std::filesystem::create_directories(root_);
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TempDir::Copy(const std::string& fixture, const std::string& name) const {
  std::string target = Path(name.empty() ? fixture : name);
  std::filesystem::copy_file(Fixture(fixture), target, std::filesystem::copy_options::overwrite_existing);
  // The copy can inherit a read-only mode from the fixture, which would make the write under test
  // fail.
  std::filesystem::permissions(target, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  return target;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Returns standard output only; the exit status is dropped, so a failing command shows up as
// missing or short output.
std::string Run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return {};
  std::string out;
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), got);
  return out;
}

std::vector<std::string> FrameMd5(const std::string& path, const std::string& maps) {
  std::string out = Run("ffmpeg -nostdin -v error -i '" + path + "' " + maps + " -f framemd5 - 2>/dev/null");
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // Lines starting with '#' are framemd5's header, not frames. The lines kept carry timestamps
    // as well as hashes, so comparing them also checks timing.
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// Keeps only the field after the last comma, so "0, 50, 50, 1, 9216, ab12" gives "ab12". Trimmed
// copies need this: source frame 50 becomes frame 0 with new timestamps but the same hash.
std::vector<std::string> FrameHashes(const std::string& path, const std::string& maps) {
  std::vector<std::string> hashes;
  for (const auto& line : FrameMd5(path, maps)) {
    auto comma = line.find_last_of(',');
    std::string hash = comma == std::string::npos ? line : line.substr(comma + 1);
    while (!hash.empty() && hash.front() == ' ') hash.erase(hash.begin());
    hashes.push_back(hash);
  }
  return hashes;
}

std::string Probe(const std::string& path, const std::string& entries, const std::string& streams) {
  std::string select = streams.empty() ? "" : " -select_streams " + streams;
  std::string out = Run("ffprobe -v error" + select + " -show_entries " + entries +
                        " -of default=noprint_wrappers=1:nokey=1 '" + path + "' 2>/dev/null");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::unique_ptr<media::Movie> OpenMovie(const std::string& path) {
  std::shared_ptr<media::DataFile> file;
  if (media::DataFile::Open(path, file) != media::err::kNone) return nullptr;
  std::unique_ptr<media::Movie> movie;
  if (media::ReadMovieFile(file, 0, movie) != media::err::kNone) return nullptr;
  return movie;
}

std::vector<std::uint8_t> MovieImage(const std::string& path) {
  auto movie = OpenMovie(path);
  if (!movie) return {};
  return ImageOf(*movie);
}

std::vector<std::uint8_t> ImageOf(const media::Movie& movie) {
  media::SourceBoxes source;
  // A movie without a file behind it is built with an empty set of source boxes.
  if (movie.file) {
    EXPECT_EQ(media::ReadSourceBoxes(*movie.file, source), media::err::kNone);
  }
  return media::BuildMovieBox(movie, {}, false, &source);
}

std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

media::Result Save(media::Movie& movie, const std::string& path) {
  std::unique_ptr<media::MovieStorage> storage;
  media::Result r = media::MovieStorage::Open(path, storage);
  if (r != media::err::kNone) return r;
  return storage->Update(movie);
}

bool AddTimecodeTrack(media::Movie& movie, std::uint8_t startFrame) {
  media::Track* track = media::NewTrack(movie, 0, 0, 0);
  if (!track || media::NewTrackMedia(*track, media::FourCC("tmcd"), movie.TimeScale()) != media::err::kNone) {
    return false;
  }
  // A big-endian 'tmcd' sample description: size 34, data reference index 1, flags left 0 (no
  // drop-frame), time scale 25, frame duration 1 and 25 frames per second.
  std::vector<std::uint8_t> description(34, 0);
  description[3] = 34;
  description[4] = 't', description[5] = 'm', description[6] = 'c', description[7] = 'd';
  description[15] = 1;
  description[27] = 25, description[31] = 1, description[32] = 25;
  // The sample is a 32-bit big-endian frame number; a startFrame of 250 means ten seconds at 25
  // frames per second.
  const std::uint8_t sample[4] = {0, 0, 0, startFrame};
  std::int64_t at = 0;
  // One sample spans the whole movie. The media was given the movie's time scale, so Duration()
  // serves unconverted for both the sample and the edit. The insert needs the position stored in
  // at, so it must come second; 0x10000 is a rate of 1.0 in 16.16 fixed point.
  return media::AddMediaSamples(track->media, sample, 4, 1, static_cast<std::uint32_t>(movie.Duration()),
                                description, true, &at) == media::err::kNone &&
         media::InsertMediaIntoTrack(*track, 0, at, movie.Duration(), 0x10000) == media::err::kNone;
}

void StartPlugin() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto prefs = std::filesystem::temp_directory_path() / ("reelwick-write-prefs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(prefs);
    const std::string p = prefs.string();
    quillon::filesupport::Dir::SetPrefDir(std::u16string(p.begin(), p.end()));
    // The editing application keeps its own metadata and the writers leave
    // files alone for it; these tests play another host.
    VLT::SetApplicationType(VLT::ApplicationType::Encoder);
    StartQuickTime();
    // Being static, this outlives the lambda and removes the preferences folder at process exit.
    static struct Cleanup {
      std::filesystem::path folder;
      ~Cleanup() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
      }
    } cleanup{prefs};
  });
}

}  // namespace reelwick::writetest

#include "plugin/audio/AudioImport.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/TrimRecord.h"
#include "plugin/movie/OpenMovieAtPath.h"
#include "plugin/movie/TrimFile.h"

namespace reelwick::writetest {

// Widens byte by byte without decoding UTF-8, so paths must be ASCII.
std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

Importer::Importer(const std::string& path) {
  StartPlugin();
  object_.path = U16(path);
  // The result is not checked here; tests that depend on an opened movie check the pointer
  // themselves.
  OpenMovieAtPath(object_.path, &object_.movie);
}

Importer::~Importer() {
  ReleaseAudio(object_);
  // A successful write can replace the importer's movie, so this disposes of the current one, not
  // necessarily the one opened in the constructor.
  qt::DisposeMovie(object_.movie);
}

void DescribeAsPicturesAt25(Importer& importer) {
  importer->rateScale = 25;
  importer->videoTrackIndex = 1;
  importer->audioSampleRate = 48000;
}

void DescribeAsSoundAlone(Importer& importer) {
  DescribeAsPicturesAt25(importer);
  // Index 0 means no video track; the 48000 sample rate set above then governs trim positions, so
  // 7/44100 s is 7.62, rounded to 8 samples.
  importer->videoTrackIndex = 0;
}

// The end value counts from the trimmed start, not from the source's beginning: start 50 and end
// 100 at time base 25 keep frames 50 to 149.
std::int32_t Trim(Importer& importer, const std::string& source, const std::string& destination, std::int32_t start,
                  std::int32_t end, std::int32_t timeBase) {
  // The records hold bare pointers into these strings, so both must stay alive until SelTrimFile
  // returns.
  const std::u16string from = U16(source);
  const std::u16string to = U16(destination);
  host::PathRecord path{};
  path.path = from.c_str();
  host::TrimRecord trim{};
  trim.object = importer.get();
  trim.trimStart = start;
  trim.trimEnd = end;
  trim.destinationPath = to.c_str();
  trim.timeBase = timeBase;
  return SelTrimFile(importer.get(), &path, &trim);
}

}  // namespace reelwick::writetest
