#!/usr/bin/env python3
"""The layer check itself: it must name each include that points up, and only those."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# (file, included header, allowed)
CASES = [
    ("platform/tessel/File.cpp", "platform/tessel/File.h", True),
    ("platform/tessel/File.cpp", "media/engine/Result.h", False),
    ("platform/quillon/Xml.cpp", "plugin/rules/CodecRule.h", False),
    ("media/movie/Movie.cpp", "platform/tessel/File.h", True),
    ("media/movie/Movie.cpp", "plugin/quicktime/Movies.h", False),
    ("media/write/Saver.cpp", "host/tool/ToolSupport.h", False),
    ("plugin/hostsdk/Records.h", "plugin/hostsdk/Layout.h", True),
    ("plugin/hostsdk/Records.h", "plugin/entry/Reelwick.h", False),
    ("plugin/hostsdk/Records.h", "plugin/quicktime/Types.h", False),
    ("plugin/quicktime/Movies.cpp", "media/movie/Movie.h", True),
    ("plugin/quicktime/Movies.cpp", "plugin/hostsdk/Layout.h", True),
    ("plugin/quicktime/AudioExtraction.cpp", "plugin/audio/AudioBufferList.h", False),
    ("plugin/quicktime/Media.cpp", "plugin/entry/Reelwick.h", False),
    ("plugin/video/CodecSets.cpp", "plugin/quicktime/Types.h", True),
    ("plugin/video/CodecSets.cpp", "media/engine/Result.h", False),
    ("plugin/entry/Dispatcher.cpp", "platform/tessel/Alert.h", True),
    ("plugin/entry/Dispatcher.cpp", "host/HostSession.h", False),
    ("plugin/resources/ModuleResources.cpp", "FileTypes.def", True),
    ("plugin/movie/FileInfo.cpp", "../quicktime/Movies.h", False),
    ("host/HostSession.cpp", "plugin/hostsdk/Records.h", True),
    ("host/HostSession.cpp", "platform/tessel/File.h", True),
    ("host/HostSession.cpp", "media/movie/Movie.h", False),
    ("host/HostSession.cpp", "plugin/entry/Reelwick.h", False),
    ("host/tool/InspectCommands.cpp", "media/inspect/Inspect.h", True),
    ("host/tool/AnalysisCommand.cpp", "plugin/analysis/TimeFormat.h", False),
    ("tests/entry/DispatchTest.cpp", "plugin/entry/Dispatcher.h", True),
    ("bench/frames/FrameBench.cpp", "media/movie/Movie.h", True),
]


class LayerRules(unittest.TestCase):
    def test_each_case(self):
        for path, included, allowed in CASES:
            with self.subTest(path=path, included=included):
                self.assertEqual(check_layers.Violation(path, included) is None, allowed)

    def test_engine_names_stay_behind_the_toolbox_layer(self):
        cases = [
            ("plugin/video/CodecSets.cpp", "using media::FourCC;", False),
            ("plugin/movie/FileInfo.cpp", "  if (e == media::err::kInvalidMovie) return 2;", False),
            ("plugin/movie/FileInfo.cpp", "  if (e == qt::invalidMovie) return 2;", True),
            ("plugin/movie/FileInfo.cpp", "  // what media::Movie answers", True),
            ("plugin/quicktime/Types.h", "using media::FourCC;", True),
            ("host/tool/InspectCommands.cpp", "media::InspectFile(path);", True),
            ("plugin/video/Frame.cpp", "  reelwick::media::Thing x;", True),
        ]
        for path, line, allowed in cases:
            with self.subTest(path=path, line=line):
                self.assertEqual(check_layers.NameViolation(path, line) is None, allowed)

    def test_system_headers_are_not_layers(self):
        self.assertIsNone(check_layers.Violation("platform/tessel/File.cpp", "sys/stat.h", quoted=False))


class TreeScan(unittest.TestCase):
    def Write(self, root, path, text):
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as out:
            out.write(text)

    def test_names_the_file_and_line_of_an_upward_include(self):
        with tempfile.TemporaryDirectory() as root:
            self.Write(root, "media/movie/Movie.cpp",
                       '#include "media/movie/Movie.h"\n\n  #  include "plugin/entry/Reelwick.h"\n')
            self.Write(root, "plugin/video/Frame.cpp", '#include <vector>\n#include "plugin/entry/Reelwick.h"\n')
            self.Write(root, "plugin/video/Notes.txt", '#include "host/HostSession.h"\n')
            self.Write(root, "plugin/audio/Sound.cpp", '#include "plugin/quicktime/Types.h"\nusing media::FourCC;\n')
            problems = check_layers.Scan(root)
            self.assertEqual(len(problems), 2, problems)
            self.assertIn("plugin/audio/Sound.cpp:2: names the engine outside plugin/quicktime/", problems)
            self.assertTrue(any(p.startswith('media/movie/Movie.cpp:3: #include "plugin/entry/Reelwick.h"')
                                for p in problems), problems)
            self.assertEqual(check_layers.main(["check_layers.py", root]), 1)

    def test_clean_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            self.Write(root, "plugin/quicktime/Movies.cpp", '#include "media/movie/Movie.h"\n')
            self.Write(root, "host/Host.cpp", '#include "plugin/hostsdk/Records.h"\n')
            self.assertEqual(check_layers.Scan(root), [])
            self.assertEqual(check_layers.main(["check_layers.py", root]), 0)


if __name__ == "__main__":
    unittest.main()
