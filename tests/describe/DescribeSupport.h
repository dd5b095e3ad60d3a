#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/ReferenceHost.h"
#include "platform/quillon/Dir.h"
#include "platform/vlt/Application.h"
#include "plugin/audio/SampleTypeCode.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/movie/FileInfo.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/video/DVPulldown.h"
#include "plugin/video/FrameRateFromMovie.h"
#include "tests/support/FileBytes.h"

namespace reelwick::describetest {

// The engine started as the start-up selector starts it, and the preference
// folder in a temporary directory, for the whole test program.
class DescribeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    prefs_ = std::filesystem::temp_directory_path() / ("describe-prefs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(prefs_);
    const std::string p = prefs_.string();
    quillon::filesupport::Dir::SetPrefDir(std::u16string(p.begin(), p.end()));
    ASSERT_TRUE(StartQuickTime());
  }
  void TearDown() override {
    StopQuickTime();
    std::error_code ignored;
    std::filesystem::remove_all(prefs_, ignored);
    // The edited copies the tests made.
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("describe-" + std::to_string(::getpid())),
                                ignored);
  }

 private:
  std::filesystem::path prefs_;
};
inline ::testing::Environment* const kDescribeEnvironment =
    ::testing::AddGlobalTestEnvironment(new DescribeEnvironment);

inline std::string Fixture(const std::string& name) { return std::string(REELWICK_FIXTURES) + "/" + name; }
inline std::string OwnFixture(const std::string& name) {
  return std::string(REELWICK_DESCRIBE_FIXTURES) + "/" + name;
}
inline std::string MovieFixture(const std::string& name) {
  return std::string(REELWICK_MOVIE_FIXTURES) + "/" + name;
}

using testfiles::Box;
using testfiles::FindBoxes;
using testfiles::GetU32;
using testfiles::PutU32;
using testfiles::ReadBytes;
using testfiles::WriteBytes;

inline std::uint32_t Code(const char (&text)[5]) { return media::FourCC(text); }


// Inserts `bytes` at `at`, growing every box on `enclosing` (outermost
// first) by their length. Only for files whose media data lies before the
// movie box, so no chunk offset moves.
inline void InsertInto(std::vector<std::uint8_t>& file, const std::vector<Box>& enclosing, std::size_t at,
                       const std::vector<std::uint8_t>& bytes) {
  for (const Box& box : enclosing) PutU32(file, box.at, static_cast<std::uint32_t>(GetU32(file, box.at) + bytes.size()));
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
}

// A user-data item box of `type` holding `payload`.
inline std::vector<std::uint8_t> ItemBox(std::uint32_t type, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> box(8);
  PutU32(box, 0, static_cast<std::uint32_t>(8 + payload.size()));
  PutU32(box, 4, type);
  box.insert(box.end(), payload.begin(), payload.end());
  return box;
}

// Adds items to the movie's user data (a new 'udta' when it has none).
inline void AddMovieUserData(std::vector<std::uint8_t>& file,
                             const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& items) {
  const std::vector<Box> moov = FindBoxes(file, {Code("moov")});
  ASSERT_EQ(moov.size(), 1u);
  const std::vector<Box> mdat = FindBoxes(file, {Code("mdat")});
  ASSERT_FALSE(mdat.empty());
  ASSERT_LT(mdat[0].at, moov[0].at) << "the movie box must follow the media data";
  std::vector<std::uint8_t> bytes;
  for (const auto& [type, payload] : items) {
    const std::vector<std::uint8_t> box = ItemBox(type, payload);
    bytes.insert(bytes.end(), box.begin(), box.end());
  }
  const std::vector<Box> udta = FindBoxes(file, {Code("moov"), Code("udta")});
  if (!udta.empty()) {
    InsertInto(file, {moov[0], udta[0]}, udta[0].End(), bytes);
  } else {
    const std::vector<std::uint8_t> box = ItemBox(Code("udta"), bytes);
    InsertInto(file, {moov[0]}, moov[0].End(), box);
  }
}

// The first occurrence of four-character `type` inside the movie box.
inline std::size_t FindInMovie(const std::vector<std::uint8_t>& file, std::uint32_t type) {
  const std::vector<Box> moov = FindBoxes(file, {Code("moov")});
  if (moov.empty()) return 0;
  for (std::size_t at = moov[0].Payload(); at + 4 <= moov[0].End(); ++at) {
    if (GetU32(file, at) == type) return at;
  }
  return 0;
}

// The file as a new file in a temporary folder of this test program.
inline std::string TempCopy(const std::vector<std::uint8_t>& file, const std::string& name) {
  const auto folder = std::filesystem::temp_directory_path() / ("describe-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / name).string();
  WriteBytes(path, file);
  return path;
}

constexpr std::uint8_t kMarker = 0xA5;

// One importer object describing one file as the host would: the record
// filled with a marker first, so a test can tell which fields were written.
struct Describer {
  std::unique_ptr<Reelwick> object = std::make_unique<Reelwick>();
  std::u16string path;
  host::PathRecord pathRecord{};
  host::FileInfoRecord info{};

  explicit Describer(const std::string& file) : path(file.begin(), file.end()) {
    object->SetContext(refhost::ReferenceHost::Instance().Context());
    pathRecord.path = path.c_str();
    Reset();
  }
  Describer(const Describer&) = delete;
  Describer& operator=(const Describer&) = delete;
  ~Describer() {
    if (object->movie) qt::DisposeMovie(object->movie);
    // Freed here and cleared, whether or not the object frees it itself.
    if (object->audioChannelLayout) qt::DisposePtr(static_cast<qt::Ptr>(object->audioChannelLayout));
    object->audioChannelLayout = nullptr;
    object->movie = nullptr;
  }

  void Reset(std::int32_t sequence = 0) {
    std::memset(&info, kMarker, sizeof info);
    info.sequence = sequence;
    info.object = object.get();
  }
  std::int32_t Call(std::int32_t sequence = 0) {
    Reset(sequence);
    return SelGetInfo(object.get(), refhost::ReferenceHost::Instance().Context(), &pathRecord, &info);
  }
  // Whether the record's bytes [from, to) still hold the marker.
  bool Untouched(std::size_t from, std::size_t to) const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&info);
    for (std::size_t i = from; i < to; ++i) {
      if (bytes[i] != kMarker) return false;
    }
    return true;
  }
};

class AppTypeScope {
 public:
  explicit AppTypeScope(VLT::ApplicationType type) : saved_(VLT::GetApplicationType()) {
    VLT::SetApplicationType(type);
  }
  ~AppTypeScope() { VLT::SetApplicationType(saved_); }
  AppTypeScope(const AppTypeScope&) = delete;
  AppTypeScope& operator=(const AppTypeScope&) = delete;

 private:
  VLT::ApplicationType saved_;
};

class MultipleSequencesScope {
 public:
  explicit MultipleSequencesScope(bool on) : saved_(VLT::Feature::MultipleSequences()) {
    VLT::Feature::SetMultipleSequences(on);
  }
  ~MultipleSequencesScope() { VLT::Feature::SetMultipleSequences(saved_); }
  MultipleSequencesScope(const MultipleSequencesScope&) = delete;
  MultipleSequencesScope& operator=(const MultipleSequencesScope&) = delete;

 private:
  bool saved_;
};

}  // namespace reelwick::describetest
