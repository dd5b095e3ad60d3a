#pragma once
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The shared fixtures a test walks: the files the ffmpeg command made in the
// fixtures folder, and those of the other writers in their subfolders
// (GStreamer; libquicktime; exiftool and AtomicParsley's tagged files).
// Names are relative to the fixtures folder ("dv_pal.mov",
// "gstreamer/h264_qtmux.mov"), sorted, so that a failing case names its file.
namespace reelwick::testfiles {

// The subfolders of the fixtures folder that hold files of other writers.
inline const std::vector<std::string>& FixtureWriterFolders() {
  static const std::vector<std::string> folders = {"", "gstreamer/", "libquicktime/", "tagged/"};
  return folders;
}

// Every fixture whose name ends in one of `suffixes`, with that suffix kept.
inline std::vector<std::string> FixtureNames(const std::string& root, const std::vector<std::string>& suffixes) {
  std::vector<std::string> names;
  for (const std::string& folder : FixtureWriterFolders()) {
    const std::filesystem::path dir = std::filesystem::path(root) / folder;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      for (const std::string& suffix : suffixes) {
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
          names.push_back(folder + name);
          break;
        }
      }
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The movie, MPEG-4 and DV files among the fixtures, by the extensions the
// plug-in claims.
inline std::vector<std::string> FixtureMovieNames(const std::string& root) {
  return FixtureNames(root, {".mov", ".mp4", ".m4a", ".m4v", ".3gp", ".3g2", ".qt", ".dv"});
}

}  // namespace reelwick::testfiles
