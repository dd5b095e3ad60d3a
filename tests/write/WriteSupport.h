#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "media/movie/Movie.h"

namespace reelwick::writetest {

std::string Fixture(const std::string& name);

// A directory of its own for one test, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  // A copy of a fixture in the directory.
  std::string Copy(const std::string& fixture, const std::string& name = "") const;

 private:
  std::filesystem::path root_;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
// Output of a shell command; empty on failure.
std::string Run(const std::string& command);
// The framemd5 lines of the file's streams (the ffmpeg command), without
// the comment lines; `maps` chooses the streams ("-map 0:v").
std::vector<std::string> FrameMd5(const std::string& path, const std::string& maps = "-map 0:v? -map 0:a?");
// Only the hash column of each line.
std::vector<std::string> FrameHashes(const std::string& path, const std::string& maps);
// One ffprobe entry, e.g. Probe(path, "stream_tags=timecode", "v:0").
std::string Probe(const std::string& path, const std::string& entries, const std::string& streams = "");

// The engine's movie in a file, read as the plug-in reads it.
std::unique_ptr<media::Movie> OpenMovie(const std::string& path);
// A canonical image of what a movie says: the movie box the writer makes
// of the model read from the file. Two files hold the same movie exactly
// when their images are equal.
std::vector<std::uint8_t> MovieImage(const std::string& path);
// The same image of a movie in memory, with the boxes of its file.
std::vector<std::uint8_t> ImageOf(const media::Movie& movie);

std::vector<std::uint8_t> Text(const std::string& text);
// Opens the file's storage and saves the movie into it, as a writer does.
media::Result Save(media::Movie& movie, const std::string& path);

// Adds a timecode track of one 4-byte sample (frame `startFrame`, 25 a
// second) for the movie's whole duration: an edit whose sample a save must
// write into the file with the movie box. False when an edit failed.
bool AddTimecodeTrack(media::Movie& movie, std::uint8_t startFrame = 50);

// Starts the engine with the preference folder in a temporary directory,
// for the test programs that drive the plug-in's handlers.
void StartPlugin();

}  // namespace reelwick::writetest

#include "plugin/entry/Reelwick.h"

namespace reelwick::writetest {

// An importer object on a file, as the open selector leaves it: path and
// movie set; the movie is disposed of at the end.
class Importer {
 public:
  explicit Importer(const std::string& path);
  ~Importer();
  Importer(const Importer&) = delete;
  Importer& operator=(const Importer&) = delete;
  Reelwick& operator*() { return object_; }
  Reelwick* operator->() { return &object_; }
  Reelwick* get() { return &object_; }

 private:
  Reelwick object_;
};

std::u16string U16(const std::string& text);

// What a description of a 25-frame movie with sound at 48 kHz leaves in
// the fields the trim selector reads.
void DescribeAsPicturesAt25(Importer& importer);
// The same description with no picture: a trim then cuts by the 48 kHz sound.
void DescribeAsSoundAlone(Importer& importer);
// The trim selector on `source`, in host units of 1/timeBase s.
std::int32_t Trim(Importer& importer, const std::string& source, const std::string& destination, std::int32_t start,
                  std::int32_t end, std::int32_t timeBase);

}  // namespace reelwick::writetest
