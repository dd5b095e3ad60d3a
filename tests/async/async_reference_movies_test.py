#!/usr/bin/env python3
"""The asynchronous importer on reference movies: movies whose tracks name
their media by data reference, made here by the engine's own movie-box
writer (make_reference_movie) from the DV fixture.

The importer reads frames straight from the movie's own file at the
sample table's offsets, so it is offered only for media whose description
names the movie itself. Every other reference movie must be plainly not
offered: `info` says so (frameTable 0, or not written when the frames are
drawn), `asyncframes` exits non-zero saying why and prints no frame, and
the frames command still shows the media the reference names. A movie
whose own file holds other pictures at those offsets is what shows a
wrong picture handed over as a success; a missing target must never
answer success, and with the debug switch NXResolveQTDataRefs off nothing
the movie names is opened.

Two media files stand behind the references: the fixture itself (clip)
and `rotated`, the same file with every DV frame replaced by the next one
(the last by the first), so both have the same layout and every frame
differs. ffmpeg's packet hashes of both are the peer.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from framemd5 import peer_packet_hashes  # noqa: E402  (found through the path above)

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
MAKE = os.environ["REELWICK_MAKE_REFERENCE"]
WORK = tempfile.mkdtemp(prefix="reelwick-async-references-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK, "prefs", "host", "app"))
# Under ThreadSanitizer a process waits at exit for the reader's idle
# completion thread; nothing is gained by the wait.
ENV["TSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("TSAN_OPTIONS"), "atexit_sleep_ms=0"]))
SOURCE = os.path.join(FIXTURES, "dv_pal.mov")
MEDIA = os.path.join(WORK, "media")
EDIT = os.path.join(WORK, "edit")
CLIP = os.path.join(MEDIA, "clip.mov")
ROTATED = os.path.join(MEDIA, "rotated.mov")
NOT_OFFERED = "not offered for asynchronous reads"


def tool(*args, env=None):
    result = subprocess.run([TOOL, *args], capture_output=True, text=True, env=env or ENV, timeout=120)
    return result.returncode, result.stdout, result.stderr


def traced(*args, env=None):
    """The tool's answer and every path it opened (open, openat, openat2)."""
    log = os.path.join(WORK, "strace.log")
    env = dict(env or ENV)
    # The leak checker of a sanitizer build stops the process's threads
    # with ptrace, which a traced process cannot; elsewhere the option is
    # not read.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    result = subprocess.run(["strace", "-f", "-qq", "-e", "trace=open,openat,openat2", "-o", log, TOOL, *args],
                            capture_output=True, text=True, env=env, timeout=120)
    opened = []
    with open(log, errors="replace") as lines:
        for line in lines:
            start = line.find('"')
            end = line.find('"', start + 1)
            if start >= 0 and end > start:
                opened.append(os.path.normpath(line[start + 1:end]))
    return result.returncode, result.stdout, result.stderr, opened


def make(name, *arguments):
    path = os.path.join(EDIT, name)
    subprocess.run([MAKE, SOURCE, path, *arguments], check=True)
    return path


def described(path, env=None, *options):
    code, out, err = tool("info", "--record", "--json", *options, path, env=env)
    record = json.loads(out) if out.strip() else {}
    if isinstance(record, list):
        record = record[0]
    return record, err


def rotate_frames(source, out):
    """`source` with each video packet's bytes replaced by the next one's."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pos,size",
                            "-of", "json", source], capture_output=True, text=True, check=True)
    packets = [(int(p["pos"]), int(p["size"])) for p in json.loads(probe.stdout)["packets"]]
    with open(source, "rb") as f:
        original = f.read()
    data = bytearray(original)
    for k, (pos, size) in enumerate(packets):
        next_pos, next_size = packets[(k + 1) % len(packets)]
        assert next_size == size, "DV frames of one size"
        data[pos:pos + size] = original[next_pos:next_pos + size]
    with open(out, "wb") as f:
        f.write(data)


# Offered: the importer reads the movie's own file, and every frame is the
# self-contained media's.
OFFERED = "offered"
# Not offered, frames passed through as stored by the frame selector.
STORED = "stored"
# Not offered, frames drawn (the alias rule of the native-decode check).
DRAWN = "drawn"
# The description fails: the media cannot serve.
FAILS = "fails"


def reference_cases():
    """(movie name, builder arguments, the media its frames are, what it gets)."""
    return [
        # One reference to another file, by URL or alias.
        ("url-relative.mov", ["url", "../media/clip.mov"], CLIP, STORED),
        ("url-absolute.mov", ["url", CLIP], CLIP, STORED),
        ("alias-path.mov", ["alias", "clip.mov", CLIP], CLIP, DRAWN),
        ("alias-name.mov", ["alias", "beside.mov"], CLIP, DRAWN),
        # The movie's own file holds other pictures at the offsets of the
        # media it names: read from there, every frame would be a wrong
        # picture of the right size and form.
        ("url-over-other-pictures.mov", ["--media-of", ROTATED, "url", "../media/clip.mov"], CLIP, STORED),
        ("url-over-other-pictures.qt", ["--media-of", ROTATED, "url", CLIP], CLIP, STORED),
        # Outside a .mov the alias rule does not apply; the frame table's
        # own check still keeps the importer off the movie's file.
        ("alias-over-other-pictures.qt", ["--media-of", ROTATED, "alias", "clip.mov", CLIP], CLIP, STORED),
        ("alias-over-other-pictures.mov", ["--media-of", ROTATED, "alias", "clip.mov", CLIP], CLIP, DRAWN),
        # Several references in one track: the description names one.
        ("self-then-url.mov", ["--media-of", CLIP, "self", "url", "../media/rotated.mov"], CLIP, OFFERED),
        ("url-then-self.mov", ["--media-of", CLIP, "url", "../media/rotated.mov", "self"], ROTATED, STORED),
        ("url-then-self-naming-self.mov", ["--media-of", CLIP, "--use", "2", "url", "../media/rotated.mov", "self"],
         CLIP, OFFERED),
        ("url-then-self-naming-self.qt", ["--media-of", CLIP, "--use", "2", "url", "../media/rotated.mov", "self"],
         CLIP, OFFERED),
        # A non-self alias anywhere among a .mov's references has its
        # frames drawn, even when the description names the movie itself.
        ("self-beside-alias.mov", ["--media-of", CLIP, "self", "alias", "rotated.mov", ROTATED], CLIP, DRAWN),
        ("self-beside-alias.qt", ["--media-of", CLIP, "self", "alias", "rotated.mov", ROTATED], CLIP, OFFERED),
        # Missing targets, with other pictures in the movie's own file.
        ("url-missing.mov", ["--media-of", ROTATED, "url", "../media/missing.mov"], None, FAILS),
        ("alias-missing.qt", ["--media-of", ROTATED, "alias", "missing.mov", os.path.join(MEDIA, "missing.mov")],
         None, FAILS),
    ]


class AsyncReferenceMovies(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(MEDIA)
        os.makedirs(EDIT)
        shutil.copyfile(SOURCE, CLIP)
        shutil.copyfile(SOURCE, os.path.join(EDIT, "beside.mov"))
        rotate_frames(SOURCE, ROTATED)
        cls.frames, cls.drawn, cls.asynchronous = {}, {}, {}
        for media in (CLIP, ROTATED):
            code, cls.frames[media], err = tool("frames", media)
            assert code == 0, err
            code, cls.drawn[media], err = tool("frames", media, "--format", "bgra")
            assert code == 0, err
            code, cls.asynchronous[media], err = tool("asyncframes", media)
            assert code == 0, err

    def test_the_two_media_are_the_peers_frames_and_differ_in_every_one(self):
        clip, rotated = peer_packet_hashes(CLIP), peer_packet_hashes(ROTATED)
        self.assertGreater(len(clip), 2)
        self.assertEqual(rotated, clip[1:] + clip[:1])
        self.assertTrue(all(a != b for a, b in zip(clip, rotated)), "a frame the same in both media")
        for media, peer in ((CLIP, clip), (ROTATED, rotated)):
            ours = [(int(line.split(",")[4]), line.split(",")[5].strip())
                    for line in self.asynchronous[media].splitlines() if not line.startswith("#")]
            self.assertEqual(ours, peer, media)
            self.assertEqual(self.asynchronous[media], self.frames[media], media)

    def test_each_reference_movie_is_read_from_its_media_or_not_offered(self):
        for name, arguments, media, expected in reference_cases():
            with self.subTest(name):
                movie = make(name, *arguments)
                record, err = described(movie)
                code, out, err = tool("asyncframes", movie)
                if expected == FAILS:
                    self.assertNotEqual(record.get("result", 0), 0, "a missing target was described")
                    self.assertNotEqual(code, 0, "asyncframes answered success for a missing target")
                    self.assertEqual(out, "")
                    self.assertIn("cannot describe", err)
                    continue
                self.assertEqual(record.get("result"), 0, err)
                if expected == OFFERED:
                    self.assertEqual(record.get("frameTable"), 1)
                    self.assertEqual(code, 0, err)
                    self.assertEqual(out, self.asynchronous[media])
                    self.assertEqual(tool("frames", movie)[1], self.frames[media])
                    continue
                # Not offered: said by the description and by the command,
                # which hands over no frame.
                self.assertNotEqual(record.get("frameTable"), 1, "offered for asynchronous reads")
                self.assertNotEqual(code, 0, "asyncframes answered success")
                self.assertEqual(out, "")
                self.assertIn(NOT_OFFERED, err)
                for threads in ("1", "4"):
                    code, out, _ = tool("asyncframes", movie, "--threads", threads, "--order", "random")
                    self.assertNotEqual(code, 0)
                    self.assertEqual(out, "")
                # The frame selector shows the media the reference names:
                # stored frames passed through, or drawn.
                code, frames, err = tool("frames", movie)
                self.assertEqual(code, 0, err)
                if expected == STORED:
                    self.assertIn("stored frames cannot be read straight from the file", tool("asyncframes", movie)[2])
                    self.assertEqual(record.get("frameTable"), 0, "the description did not say there is no table")
                    self.assertEqual(frames, self.frames[media])
                else:
                    self.assertIn("its frames are drawn", tool("asyncframes", movie)[2])
                    self.assertEqual(frames, self.drawn[media])

    def test_with_the_switch_off_nothing_named_is_opened_and_nothing_is_offered(self):
        database = os.path.join(WORK, "debug.db")
        with open(database, "w") as f:
            f.write("NXResolveQTDataRefs=false\n")
        off = dict(ENV, REELWICK_DEBUG_DB=database)
        cases = [
            ("switch-url.mov", ["--media-of", ROTATED, "url", "../media/clip.mov"], CLIP),
            ("switch-alias.qt", ["--media-of", ROTATED, "alias", "clip.mov", CLIP], CLIP),
            ("switch-missing.mov", ["--media-of", ROTATED, "url", "../media/missing.mov"],
             os.path.join(MEDIA, "missing.mov")),
        ]
        for name, arguments, target in cases:
            with self.subTest(name):
                movie = make(name, *arguments)
                # Under the editor (application type 1, where the switch is
                # read): described, with no table and no frame.
                record, err = described(movie, off, "--app-type", "1")
                self.assertEqual(record.get("result"), 0, err)
                self.assertEqual(record.get("frameTable"), 0)
                code, out, err, opened = traced("asyncframes", movie, "--app-type", "1", env=off)
                self.assertNotEqual(code, 0, "asyncframes answered success with the media unresolved")
                self.assertEqual(out, "")
                self.assertIn(NOT_OFFERED, err)
                self.assertNotIn(os.path.normpath(target), opened, "the switch is off, yet the target was opened")
                code, out, _ = tool("frames", movie, "--app-type", "1", env=off)
                self.assertNotEqual(code, 0)
        # Under another application type the switch is not read: the media
        # is opened, and still not offered.
        movie = os.path.join(EDIT, "switch-url.mov")
        code, out, err, opened = traced("asyncframes", movie, "--app-type", "2", env=off)
        self.assertNotEqual(code, 0)
        self.assertIn(NOT_OFFERED, err)
        self.assertIn(os.path.normpath(CLIP), opened, "the media was not opened under application type 2")
        self.assertEqual(tool("frames", movie, "--app-type", "2", env=off)[1], self.frames[CLIP])
        # A movie whose samples are its own needs nothing resolved: offered,
        # and the file its other reference names is left alone.
        movie = make("switch-self.mov", "--media-of", CLIP, "self", "url", "../media/rotated.mov")
        code, out, err, opened = traced("asyncframes", movie, "--app-type", "1", env=off)
        self.assertEqual(code, 0, err)
        self.assertEqual(out, self.asynchronous[CLIP])
        self.assertNotIn(os.path.normpath(ROTATED), opened)


if __name__ == "__main__":
    try:
        unittest.main(verbosity=2)
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
