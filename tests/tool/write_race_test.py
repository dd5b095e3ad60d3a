#!/usr/bin/env python3
"""Two real tool processes on one file at the same moment, 100 times for each
pairing: the file always opens, in the tool and in ffprobe; it holds every
change whose writer answered success; a writer that could not save says so.

The pairings: two timecode writes whose reel names differ in length (so their
movie boxes differ in size and land in different places); a timecode write
and a user-data write; a trim reading the file while a timecode write saves
into it. The three run side by side, each on files of its own.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
ROUNDS = int(os.environ.get("REELWICK_RACE_ROUNDS", "100"))
WORK = tempfile.mkdtemp(prefix="reelwick-race-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK, "prefs", "host", "app"))
SOURCE = os.path.join(FIXTURES, "dv_pal.mov")


def start(*args):
    return subprocess.Popen([TOOL, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV)


def finish(process):
    out, err = process.communicate(timeout=60)
    return process.returncode, out.decode(errors="replace"), err.decode(errors="replace")


def run(*args):
    return finish(start(*args))


def probe(path):
    """ffprobe's view: the tags of every stream and of the file; None when it cannot read the file."""
    result = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream_tags:format_tags", "-of", "json", path],
                            capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        return None
    return json.loads(result.stdout)


def reel(probed):
    for stream in probed.get("streams", []):
        name = stream.get("tags", {}).get("reel_name")
        if name is not None:
            return name
    return None


def item(path, kind):
    """A user-data item's bytes as the plug-in reads them (None when there is
    none), and whether the tool opened and described the file to read it."""
    code, out, _ = run("userdata", path, kind, "--app-type", "2")
    opened = "describe result: 0" in out
    if code != 0:
        return None, opened
    data = b""
    for line in out.splitlines()[2:]:
        data += bytes.fromhex(line[8:8 + 48].replace(" ", ""))
    return data, opened


def text_item(path, kind):
    """A text item's first text (after its size and language), or None."""
    data, opened = item(path, kind)
    if data is None or len(data) < 4:
        return None, opened
    size = int.from_bytes(data[:2], "big")
    return data[4:4 + size], opened


def video_hashes(path):
    result = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", path, "-map", "0:v", "-c", "copy", "-f",
                             "framemd5", "-"], capture_output=True, text=True, timeout=60)
    return [line.split(",")[-1].strip() for line in result.stdout.splitlines() if line and not line.startswith("#")]


class Race:
    """One pairing's rounds; failures are collected, not raised, so the pairings run side by side."""

    def __init__(self, name):
        self.name = name
        self.folder = os.path.join(WORK, name)
        os.makedirs(self.folder)
        self.problems = []
        self.refusals = 0
        self.reasons = []

    def note(self, round_number, text):
        self.problems.append("%s round %d: %s" % (self.name, round_number, text))

    def fresh(self):
        path = os.path.join(self.folder, "movie.mov")
        shutil.copyfile(SOURCE, path)
        return path

    def check_opens(self, round_number, path, opened):
        """`opened`: whether the tool opened and described the file (each round
        reads an item back through it)."""
        if not opened:
            self.note(round_number, "the tool cannot open and describe the file")
        probed = probe(path)
        if probed is None:
            self.note(round_number, "ffprobe cannot read the file")
        return probed or {}

    def check_answer(self, round_number, who, code, err):
        if code != 0:
            self.refusals += 1
            self.reasons.append("%s round %d: %s" % (self.name, round_number, err.strip()))
            if code < 0:
                self.note(round_number, "%s died of signal %d: %s" % (who, -code, err[-2000:]))
            elif not err.strip():
                self.note(round_number, who + " failed without a word")

    def run_all(self):
        for round_number in range(ROUNDS):
            try:
                self.round(round_number)
            except Exception as error:  # keep the other pairings going
                self.note(round_number, repr(error))


class TwoTimecodes(Race):
    # A's reel is short, B's long; only A writes a comment, which B's save
    # must keep if A saved first.
    def round(self, n):
        path = self.fresh()
        a = start("settimecode", path, "--start", "01:00:00:00", "--rate", "25", "--reel", "A", "--comment",
                  "by A %d" % n)
        b = start("settimecode", path, "--start", "02:00:00:00", "--rate", "25", "--reel", "B" * 39)
        (ca, _, ea), (cb, _, eb) = finish(a), finish(b)
        self.check_answer(n, "writer A", ca, ea)
        self.check_answer(n, "writer B", cb, eb)
        stored, opened = text_item(path, b"\xa9REL")
        probed = self.check_opens(n, path, opened)
        final = reel(probed)
        winners = {"A": ca == 0, "B" * 39: cb == 0}
        if ca != 0 and cb != 0:
            if open(path, "rb").read() != open(SOURCE, "rb").read():
                self.note(n, "both writers failed, yet the file changed")
            return
        if final not in winners or not winners[final]:
            self.note(n, "the reel is %r, not the reel of a writer that succeeded" % final)
        if stored is None or stored.decode() != final:
            self.note(n, "the movie's reel item %r disagrees with the timecode track's %r" % (stored, final))
        if ca == 0:
            comment, _ = text_item(path, b"\xa9COM")
            if comment != ("by A %d" % n).encode():
                self.note(n, "writer A succeeded but its comment is %r" % comment)


class TimecodeAndUserData(Race):
    def round(self, n):
        path = self.fresh()
        text = "item of round %d" % n
        a = start("settimecode", path, "--start", "01:00:00:00", "--rate", "25", "--reel", "R%d" % n)
        b = start("userdata", path, "wrtr", "--set-text", text, "--app-type", "2")
        (ca, _, ea), (cb, _, eb) = finish(a), finish(b)
        self.check_answer(n, "the timecode writer", ca, ea)
        self.check_answer(n, "the user-data writer", cb, eb)
        stored, opened = item(path, b"wrtr")
        probed = self.check_opens(n, path, opened)
        if ca == 0 and reel(probed) != "R%d" % n:
            self.note(n, "the timecode writer succeeded but the reel is %r" % reel(probed))
        if cb == 0 and stored != text.encode():
            self.note(n, "the user-data writer succeeded but the item is %r" % stored)


class TrimWhileSaving(Race):
    def __init__(self, name):
        super().__init__(name)
        self.frames = video_hashes(SOURCE)

    def round(self, n):
        path = self.fresh()
        copy = os.path.join(self.folder, "trimmed.mov")
        if os.path.exists(copy):
            os.unlink(copy)
        a = start("settimecode", path, "--start", "01:00:00:00", "--rate", "25", "--reel", "T%d" % n)
        b = start("trim", path, copy, "--start", "0", "--end", "13", "--timebase", "25")
        (ca, _, ea), (cb, _, eb) = finish(a), finish(b)
        self.check_answer(n, "the timecode writer", ca, ea)
        self.check_answer(n, "the trim", cb, eb)
        stored, opened = text_item(path, b"\xa9REL")
        probed = self.check_opens(n, path, opened)
        if ca == 0 and (reel(probed) != "T%d" % n or stored != ("T%d" % n).encode()):
            self.note(n, "the timecode writer succeeded but the reel is %r" % reel(probed))
        if cb == 0:
            if run("info", copy)[0] != 0:
                self.note(n, "the trimmed copy does not open in the tool")
            elif video_hashes(copy) != self.frames:
                self.note(n, "the trimmed copy's pictures are not the source's")
        elif os.path.exists(copy):
            self.note(n, "a trim that failed left a file")


class WriteRaces(unittest.TestCase):
    def test_two_writers_never_lose_a_saved_change(self):
        races = [TwoTimecodes("timecodes"), TimecodeAndUserData("timecode_userdata"), TrimWhileSaving("trim")]
        threads = [threading.Thread(target=race.run_all) for race in races]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        problems = [problem for race in races for problem in race.problems]
        for race in races:
            print("%s: %d rounds, %d writers refused" % (race.name, ROUNDS, race.refusals), file=sys.stderr)
        self.assertEqual(problems, [], "\n".join(problems[:20]))
        # Each writer takes the file's lock before it reads the movie and
        # waits for the other to finish, so none finds the movie it read
        # replaced by the other's save. (A writer may still give up, and say
        # why, if a loaded machine keeps the other past the lock's patience.)
        reasons = [reason for race in races for reason in race.reasons]
        for reason in reasons:
            print("refused: " + reason, file=sys.stderr)
        self.assertEqual([reason for reason in reasons if "(code -2025:" in reason], [])
        # The other files the rounds left behind are the rounds' own.
        for race in races:
            leftovers = [name for name in os.listdir(race.folder) if name.startswith(".reelwick-")]
            self.assertEqual(leftovers, [], race.name)


if __name__ == "__main__":
    try:
        unittest.main(argv=[sys.argv[0], "-v"])
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
