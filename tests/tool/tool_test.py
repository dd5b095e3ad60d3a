#!/usr/bin/env python3
"""The reelwick tool as users run it: exit codes, messages and output."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.environ["REELWICK_TOOL"]


PREFS = tempfile.mkdtemp(prefix="reelwick-tool-")


def run(*args, env=None):
    full_env = dict(os.environ)
    # Start-up writes the rule files beside the preference folder.
    full_env["REELWICK_PREF_DIR"] = os.path.join(PREFS, "prefs", "host", "app")
    if env:
        full_env.update(env)
    return subprocess.run([TOOL, *args], capture_output=True, text=True, env=full_env, timeout=120)


class Startup(unittest.TestCase):
    def test_starts_the_plugin_and_prints_the_capabilities(self):
        result = run("startup")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("startup result: 0 (started)", result.stdout)
        self.assertIn("capabilities: +8=0 +48=1 +56=1 +68=1 +72=1", result.stdout)
        self.assertIn("shutdown result: 0", result.stdout)
        common = os.path.join(PREFS, "prefs", "Common")
        self.assertTrue(os.path.exists(os.path.join(common, "StratavueQTDepthRulesMk4.xml")))
        self.assertTrue(os.path.exists(os.path.join(common, "StratavueQTGammaRulesMk4.xml")))

    def test_bad_input_gets_a_clear_message(self):
        cases = [
            (("startup", "--app-type"), "--app-type needs a value"),
            (("startup", "--app-type", "x"), "--app-type needs a number"),
            (("startup", "--multiple-sequences", "maybe"), "takes on or off"),
            (("startup", "--bogus"), "unknown option --bogus"),
            (("frobnicate",), 'unknown command "frobnicate"'),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)

    def test_missing_module_and_debug_database_are_reported(self):
        result = run("startup", env={"REELWICK_PLUGIN": "/nonexistent/reelwick.so"})
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot load the plug-in module /nonexistent/reelwick.so", result.stderr)
        result = run("startup", env={"REELWICK_DEBUG_DB": "/nonexistent/db.txt"})
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot read the debug database file", result.stderr)

    def test_debug_database_file_is_loaded(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as db:
            db.write("# switches\nLegacyQTCodecsAndGamma=true\n")
        try:
            result = run("startup", env={"REELWICK_DEBUG_DB": db.name})
            self.assertEqual(result.returncode, 0, result.stderr)
        finally:
            os.unlink(db.name)


class Formats(unittest.TestCase):
    def test_lists_both_formats_then_the_end_of_the_list(self):
        result = run("formats")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("format 0: 'MooV'", result.stdout)
        self.assertIn("  extensions: mov 3gp 3g2 mp4 m4v m4a qt\n", result.stdout)
        self.assertIn("format 1: 'DV  '", result.stdout)
        self.assertIn("  extensions: dv\n", result.stdout)
        self.assertIn("end of list: code 301 at index 2", result.stdout)
        self.assertEqual(run("formats", "extra").returncode, 2)


class Console(unittest.TestCase):
    def test_lists_the_rule_sets_the_plugin_built(self):
        prefs = os.path.join(tempfile.mkdtemp(prefix="reelwick-console-"), "prefs", "host", "app")
        for name, heading in (("qt.listdeep", "QuickTime Deep Color Codecs"), ("qt.listgamma", None)):
            with self.subTest(name=name):
                result = run("console", name, "--prefs", prefs)
                self.assertEqual(result.returncode, 0, result.stderr)
                if heading:
                    self.assertIn(heading, result.stdout)
                self.assertRegex(result.stdout, r"Codec =\S+ +Vendor = ")
        # The listing comes from the rule files written beside the preferences.
        common = os.path.join(os.path.dirname(os.path.dirname(prefs)), "Common")
        self.assertTrue(os.path.exists(os.path.join(common, "StratavueQTDepthRulesMk4.xml")))

    def test_unknown_command_names_the_known_ones(self):
        result = run("console", "qt.nothing")
        self.assertEqual(result.returncode, 1)
        self.assertIn('no console command "qt.nothing"', result.stderr)
        self.assertIn("qt.listdeep", result.stderr)
        self.assertEqual(run("console").returncode, 2)


FIXTURES = os.environ["REELWICK_FIXTURES"]


class Inspectors(unittest.TestCase):
    def test_atoms_print_the_box_tree(self):
        result = run("atoms", os.path.join(FIXTURES, "dv_ntsc.mov"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"(?m)^'moov' offset \d+ size \d+$")
        self.assertRegex(result.stdout, r"(?m)^  'trak' offset \d+ size \d+$")
        # Offsets and sizes are the file's: the top-level boxes tile it.
        size = os.path.getsize(os.path.join(FIXTURES, "dv_ntsc.mov"))
        top = [tuple(map(int, m)) for m in __import__("re").findall(r"(?m)^'....' offset (\d+) size (\d+)$", result.stdout)]
        self.assertEqual(top[0][0], 0)
        for (offset, length), (next_offset, _) in zip(top, top[1:]):
            self.assertEqual(offset + length, next_offset)
        self.assertEqual(top[-1][0] + top[-1][1], size)

    def test_tracks_print_the_engines_view(self):
        result = run("tracks", os.path.join(FIXTURES, "two_sound_tracks.mov"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("3 tracks", result.stdout)
        self.assertEqual(result.stdout.count("'soun'"), 2)
        self.assertIn("descriptions 1: 'sowt'", result.stdout)

    def test_errors_name_the_file_and_the_code(self):
        result = run("tracks", "/nonexistent.mov")
        self.assertEqual(result.returncode, 3)
        self.assertIn("/nonexistent.mov: the movie engine answered (code -43: file not found)", result.stderr)
        # A file that is not a movie says so in words too.
        with tempfile.NamedTemporaryFile("wb", suffix=".mov", delete=False) as junk:
            junk.write(b"this is not a movie" * 100)
        try:
            result = run("info", junk.name)
            self.assertEqual(result.returncode, 1)
            self.assertIn("(code -2048: not a movie file)", result.stderr)
        finally:
            os.unlink(junk.name)
        self.assertEqual(run("atoms").returncode, 2)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
