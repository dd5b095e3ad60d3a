#!/usr/bin/env python3
"""The progress line of the long commands, on a real terminal (a pseudo-
terminal): done/total, a rate and the time left, redrawn at most ten times
a second, erased when done, never on standard output nor mixed into the
lines a command prints on the same terminal; -q and a standard error that
is no terminal have none."""
import os
import pty
import re
import subprocess
import sys
import tempfile
import threading
import time
import unittest

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
WORK = tempfile.mkdtemp(prefix="reelwick-progress-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK, "prefs", "host", "app"))
LONG = os.path.join(WORK, "long.mov")
FRAMES = 500
DRAW = re.compile(r"\r(\d+)/(\d+) (\w+)([^\r\x1b]*)\x1b\[K")


def setUpModule():
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=size=1280x720:rate=25:duration={FRAMES // 25}", "-f", "lavfi", "-i",
                    f"sine=sample_rate=48000:duration={FRAMES // 25}", "-c:v", "mpeg4", "-q:v", "5", "-c:a",
                    "pcm_s16le", LONG], check=True)


def on_terminal(args, stdout_too=False):
    """Runs the tool with standard error on a pseudo-terminal (and standard
    output too when asked, else a pipe). Returns (code, what the terminal
    got, standard output, seconds)."""
    master, slave = pty.openpty()
    got = bytearray()

    def read():
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                return
            if not chunk:
                return
            got.extend(chunk)

    reader = threading.Thread(target=read)
    reader.start()
    started = time.monotonic()
    process = subprocess.Popen([TOOL, *args], stdout=slave if stdout_too else subprocess.PIPE, stderr=slave,
                               env=ENV)
    os.close(slave)
    out = process.stdout.read() if not stdout_too else b""
    code = process.wait(timeout=300)
    seconds = time.monotonic() - started
    reader.join(timeout=10)
    os.close(master)
    # The terminal turns line ends into CR LF.
    return code, got.decode("utf-8", "replace").replace("\r\n", "\n"), out.decode(), seconds


class ProgressLine(unittest.TestCase):
    def check_line(self, terminal, seconds, total, units):
        draws = DRAW.findall(terminal)
        self.assertGreaterEqual(len(draws), 2, repr(terminal[:500]))
        # At most ten a second, plus the last.
        self.assertLessEqual(len(draws), seconds * 10 + 2, f"{len(draws)} draws in {seconds:.2f} s")
        counts = [int(d[0]) for d in draws]
        self.assertEqual(counts, sorted(counts))
        self.assertEqual({(int(d[1]), d[2]) for d in draws}, {(total, units)})
        self.assertEqual(counts[-1], total)
        # A rate and what is left, once there is enough to measure.
        timed = [d[3] for d in draws if "/s" in d[3]]
        if seconds > 1.0:
            self.assertTrue(timed, draws)
            self.assertTrue(any(re.fullmatch(rf", [\d.]+ {units}/s, \d+:\d\d left", t) for t in timed), timed)
        # Erased when done: the terminal's last word is the erasure.
        self.assertTrue(terminal.endswith("\r\x1b[K"), repr(terminal[-80:]))

    def test_frames_to_a_file_show_the_line(self):
        code, terminal, out, seconds = on_terminal(["frames", LONG, "--raw", os.devnull])
        self.assertEqual(code, 0, terminal)
        self.assertEqual(out, "")
        self.check_line(terminal, seconds, FRAMES, "frames")

    def test_lines_to_a_pipe_keep_the_line_off_standard_output(self):
        code, terminal, out, seconds = on_terminal(["frames", LONG])
        self.assertEqual(code, 0, terminal)
        self.check_line(terminal, seconds, FRAMES, "frames")
        self.assertNotIn("\r", out)
        self.assertNotIn("frames/s", out)
        self.assertEqual(len([l for l in out.splitlines() if not l.startswith("#")]), FRAMES)

    def test_lines_on_the_same_terminal_are_not_broken_by_it(self):
        code, terminal, _, _ = on_terminal(["frames", LONG], stdout_too=True)
        self.assertEqual(code, 0, terminal)
        self.assertNotIn("\r", terminal.replace("\r\n", "\n"))
        self.assertEqual(len([l for l in terminal.splitlines() if l.startswith("0, ")]), FRAMES)

    def test_a_summary_on_the_same_terminal_comes_after_the_erasure(self):
        wav = os.path.join(WORK, "sound.wav")
        code, terminal, _, _ = on_terminal(["audio", LONG, "-o", wav], stdout_too=True)
        self.assertEqual(code, 0, terminal)
        draws = DRAW.findall(terminal)
        self.assertTrue(draws, repr(terminal))
        self.assertEqual(draws[-1][:3], (str(FRAMES // 25 * 48000), str(FRAMES // 25 * 48000), "samples"))
        # Nothing but the summary after the last erasure.
        self.assertEqual(terminal.rsplit("\r\x1b[K", 1)[1], f"{wav}: {FRAMES // 25 * 48000} frames, 1 channel, 48000 Hz\n")

    def test_quiet_and_no_terminal_have_no_line(self):
        for args in (["frames", LONG, "--raw", os.devnull, "-q"], ["audio", LONG, "-o", os.path.join(WORK, "q.wav"), "-q"],
                     ["asyncframes", os.path.join(FIXTURES, "dv_pal.mov"), "-q"]):
            with self.subTest(args=args[0]):
                code, terminal, _, _ = on_terminal(args)
                self.assertEqual(code, 0, terminal)
                self.assertEqual(terminal, "")
        run = subprocess.run([TOOL, "frames", LONG, "--raw", os.devnull], capture_output=True, text=True, env=ENV)
        self.assertEqual((run.returncode, run.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]])
