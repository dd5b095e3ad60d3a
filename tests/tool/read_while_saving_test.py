#!/usr/bin/env python3
"""Readers of a file while other processes save into it: every reader sees
the movie before a save or after it, never neither and never a mix, and no
save loses another's change.

Two writers save into one copy of a fixture, in turn as fast as they can:
writer A sets a user-data item 'wrta' to "A <n>", writer B sets 'wrtb' to
"B <n>" and, every other save, a timecode whose reel name changes length
(so the movie boxes change size and land in new places). Beside them,
reader threads run the tool's `info --json`, `frames` and `audio` on the
same file and compare each answer with the one the file gave before any
save, and `userdata` readers check that each writer's counter never goes
back. At the end the file holds each writer's last saved value.

Run from the tests with a few hundred reads; by hand for the long run:
  REELWICK_TOOL=build/bin/reelwick REELWICK_FIXTURES=tests/fixtures \\
    python3 tests/tool/read_while_saving_test.py --reads 20000 --saves 2000
"""
import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

TOOL = os.environ.get("REELWICK_TOOL", "")
FIXTURES = os.environ.get("REELWICK_FIXTURES", "")
SETTINGS = {"reads": int(os.environ.get("REELWICK_READ_RACE_READS", "600")),
            "saves": int(os.environ.get("REELWICK_READ_RACE_SAVES", "60")),
            "readers": int(os.environ.get("REELWICK_READ_RACE_READERS", "4")),
            "folder": os.environ.get("REELWICK_READ_RACE_DIR", "")}


def run(args, env):
    result = subprocess.run([TOOL, *args], capture_output=True, env=env, timeout=120)
    return result.returncode, result.stdout, result.stderr.decode(errors="replace")


class Readers:
    def __init__(self, work, movie, env):
        self.work = work
        self.movie = movie
        self.env = env
        self.lock = threading.Lock()
        self.problems = []
        self.counts = {"info": 0, "frames": 0, "audio": 0, "userdata": 0}
        self.answers = {}

    def note(self, text):
        with self.lock:
            if len(self.problems) < 50:
                self.problems.append(text)

    def answer(self, kind, out_path):
        if kind == "info":
            # The record: the timecode the saves change is not in it.
            code, out, err = run(["info", self.movie, "--record", "--json"], self.env)
            return code, out, err
        if kind == "frames":
            return run(["frames", self.movie], self.env)
        code, out, err = run(["audio", self.movie, "-o", out_path], self.env)
        if code != 0:
            return code, out, err
        with open(out_path, "rb") as wav:
            return code, hashlib.md5(wav.read()).hexdigest().encode(), err

    def baseline(self):
        for kind in ("info", "frames", "audio"):
            code, out, err = self.answer(kind, os.path.join(self.work, "baseline.wav"))
            if code != 0:
                raise RuntimeError("%s of the fixture failed: %s" % (kind, err))
            self.answers[kind] = out

    def reader(self, index, stop, budget):
        kinds = ("info", "frames", "audio", "userdata")
        wav = os.path.join(self.work, "reader-%d.wav" % index)
        seen = {b"wrta": -1, b"wrtb": -1}
        turn = index
        while not stop.is_set() and budget():
            kind = kinds[turn % len(kinds)]
            turn += 1
            if kind == "userdata":
                self.check_items(seen)
                continue
            code, out, err = self.answer(kind, wav)
            with self.lock:
                self.counts[kind] += 1
            if code != 0:
                self.note("%s answered %d: %s" % (kind, code, err.strip()[-300:]))
            elif out != self.answers[kind]:
                self.note("%s answered other than before any save:\n%s" % (kind, out[:600]))

    def check_items(self, seen):
        for item, prefix in ((b"wrta", b"A "), (b"wrtb", b"B ")):
            code, out, err = run(["userdata", self.movie, item.decode(), "--json", "--app-type", "2"], self.env)
            with self.lock:
                self.counts["userdata"] += 1
            if not out.strip():
                self.note("userdata %s: the file did not open: %s" % (item, err.strip()[-300:]))
                continue
            answer = json.loads(out.decode().splitlines()[-1])
            if answer.get("describeResult", 0) != 0 or code not in (0, 1):
                self.note("userdata %s: the file was not a movie: %s %s" % (item, out[:200], err.strip()[-200:]))
                continue
            if answer.get("result") == 16:
                if seen[item] >= 0:
                    self.note("item %s was gone after %d had been read" % (item, seen[item]))
                continue
            data = bytes.fromhex(answer.get("hex", "")) if "hex" in answer else None
            if data is None:
                data = answer.get("text", "").encode()
            if not data.startswith(prefix):
                self.note("item %s holds %r" % (item, data[:40]))
                continue
            number = int(data[len(prefix):])
            if number < seen[item]:
                self.note("item %s went back from %d to %d" % (item, seen[item], number))
            seen[item] = number


def writer(name, movie, env, saves, results, problems):
    last = -1
    for n in range(saves):
        code, _, err = run(["userdata", movie, "wrt" + name.lower(), "--set-text", "%s %d" % (name, n),
                            "--app-type", "2"], env)
        if code != 0:
            problems.append("writer %s save %d failed: %s" % (name, n, err.strip()))
            continue
        last = n
        if name == "B" and n % 2 == 0:
            code, _, err = run(["settimecode", movie, "--start", "01:00:00:00", "--rate", "25", "--reel",
                                "R" * (1 + n % 37)], env)
            if code != 0:
                problems.append("writer B timecode %d failed: %s" % (n, err.strip()))
    results[name] = last


def race(reads, saves, readers, folder=""):
    work = tempfile.mkdtemp(prefix="reelwick-read-race-", dir=folder or None)
    try:
        env = dict(os.environ, REELWICK_PREF_DIR=os.path.join(work, "prefs", "host", "app"))
        movie = os.path.join(work, "movie.mov")
        shutil.copyfile(os.path.join(FIXTURES, "dv_pal.mov"), movie)
        state = Readers(work, movie, env)
        state.baseline()
        stop = threading.Event()
        taken = [0]
        taken_lock = threading.Lock()

        def budget():
            with taken_lock:
                taken[0] += 1
                return taken[0] <= reads

        results, writer_problems = {}, []
        per_writer = saves // 2
        started = time.monotonic()
        threads = [threading.Thread(target=state.reader, args=(i, stop, budget)) for i in range(readers)]
        threads += [threading.Thread(target=writer, args=(name, movie, env, per_writer, results, writer_problems))
                    for name in ("A", "B")]
        for thread in threads:
            thread.start()
        for thread in threads[readers:]:
            thread.join()
        # The readers go on until their share is done, the last ones after
        # the saves (reading the final file).
        for thread in threads[:readers]:
            thread.join()
        elapsed = time.monotonic() - started
        problems = state.problems + writer_problems
        for item, name in ((b"wrta", "A"), (b"wrtb", "B")):
            code, out, _ = run(["userdata", movie, item.decode(), "--json", "--app-type", "2"], env)
            answer = json.loads(out.decode().splitlines()[-1])
            expected = "%s %d" % (name, results.get(name, -1))
            if answer.get("text") != expected:
                problems.append("after the saves %s holds %r, not the last save %r" % (item, answer.get("text"),
                                                                                      expected))
        summary = ("%d reads (%s) beside %d saves in %.0f s: %d problems" %
                   (sum(state.counts.values()), ", ".join("%s %d" % kv for kv in state.counts.items()),
                    per_writer * 2 + per_writer // 2, elapsed, len(problems)))
        return problems, summary
    finally:
        shutil.rmtree(work, ignore_errors=True)


class ReadWhileSaving(unittest.TestCase):
    def test_readers_see_the_old_movie_or_the_new_one(self):
        problems, summary = race(SETTINGS["reads"], SETTINGS["saves"], SETTINGS["readers"], SETTINGS["folder"])
        print(summary, file=sys.stderr)
        self.assertEqual(problems, [], "\n".join(problems[:20]))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--reads", type=int)
    parser.add_argument("--saves", type=int)
    parser.add_argument("--readers", type=int)
    parser.add_argument("--folder")
    options, rest = parser.parse_known_args()
    for key in ("reads", "saves", "readers", "folder"):
        if getattr(options, key) is not None:
            SETTINGS[key] = getattr(options, key)
    unittest.main(argv=[sys.argv[0], "-v", *rest])
