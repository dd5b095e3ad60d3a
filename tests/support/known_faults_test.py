#!/usr/bin/env python3
"""The known-faults table as the Python comparisons read it: parsing,
matching, a listed comparison that fails is known, one that passes fails,
and every line names a fixture."""
import fnmatch
import glob
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import known_faults  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")


def table(text):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write(text)
    try:
        return known_faults.load(f.name)
    finally:
        os.unlink(f.name)


class KnownFaults(unittest.TestCase):
    def test_lines_of_file_check_and_fault(self):
        faults = table("# comment | a | b\n\n  x/a.mov | info: size |  taller by 20  \nnot one\nb.mov|t: c|no | decoder\n")
        self.assertEqual(faults, [("x/a.mov", "info: size", "taller by 20"), ("b.mov", "t: c", "no | decoder")])

    def test_a_listed_check_that_fails_is_known(self):
        checks = known_faults.Checks("info", [("tc_*_lqt.mov", "info: size", "taller")])
        self.assertFalse(checks.check("tc_25_lqt.mov", "size", False, "160x140"))
        self.assertEqual(checks.finish(), [])
        self.assertEqual(len(checks.known), 1)

    def test_a_listed_check_that_passes_fails(self):
        checks = known_faults.Checks("info", [("a.mov", "info: size", "taller")])
        checks.check("a.mov", "size", True)
        failures = checks.finish()
        self.assertEqual(len(failures), 1)
        self.assertIn("drop the line 'a.mov | info: size'", failures[0])

    def test_a_check_run_often_is_known_while_any_run_fails(self):
        checks = known_faults.Checks("frames", [("a.mov", "frames: drawn", "taller")])
        for ok in (True, False, True):
            checks.check("a.mov", "drawn", ok)
        self.assertEqual(checks.finish(), [])

    def test_a_line_no_comparison_meets_fails(self):
        checks = known_faults.Checks("info", [("a.mov", "info: size", "taller"), ("b.mov", "frames: x", "other")])
        checks.check("c.mov", "size", True)
        failures = checks.finish()
        # Only this test's line: the other test's is its own business.
        self.assertEqual(len(failures), 1)
        self.assertIn("no comparison of that name ran", failures[0])

    def test_other_checks_fail_as_ever(self):
        checks = known_faults.Checks("info", [("a.mov", "info: size", "taller")])
        checks.check("a.mov", "rate", False, "25 vs 30")       # another check of the file
        checks.check("b.mov", "size", False, "1 vs 2")         # the check on another file
        checks.check("a.mov", "size", False, "")               # (known)
        other = known_faults.Checks("frames", [("a.mov", "info: size", "taller"), ("a.mov", "frames: size", "t")])
        other.check("a.mov", "size", False, "")                # known here under its own test's name
        other.check("a.mov", "rate", False, "")                # the same words as info's line
        self.assertEqual(len(checks.finish()), 2)
        self.assertEqual(len(other.finish()), 1)

    def test_the_shared_table_names_fixtures(self):
        # The table may be empty (nothing known to be wrong), but it is there.
        self.assertTrue(os.path.isfile(known_faults.TABLE), known_faults.TABLE)
        faults = known_faults.load()
        names = [os.path.relpath(p, FIXTURES) for p in glob.glob(os.path.join(FIXTURES, "**", "*.*"), recursive=True)]
        for pattern, check, words in faults:
            self.assertIn(": ", check, check)
            self.assertTrue(words, (pattern, check))
            self.assertTrue(any(fnmatch.fnmatchcase(n, pattern) for n in names), f"no fixture matches {pattern}")

    def test_peer_faults_name_fixtures_and_why(self):
        for (file, field), (value, why) in known_faults.PEER_FAULTS.items():
            self.assertTrue(os.path.exists(os.path.join(FIXTURES, file)), file)
            self.assertTrue(why, file)
        self.assertEqual(known_faults.right_value("x.mov", "sample rate", 48000), (48000, ""))
        self.assertEqual(known_faults.right_value("libquicktime/sowt_96k_lqt.mov", "sample rate", 30464)[0], 96000)


if __name__ == "__main__":
    unittest.main()
