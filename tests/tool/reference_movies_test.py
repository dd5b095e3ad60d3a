#!/usr/bin/env python3
"""Reference movies through the tool: movies whose tracks take their samples
from another file, made here by the engine's own movie-box writer
(make_reference_movie) from a self-contained fixture.

- Every way of naming the media (a relative or absolute URL, file:// with no
  host or localhost, a percent-encoded name, an alias's POSIX path or its
  file name) draws and sounds exactly as the self-contained movie does, in
  `frames` and `audio`.
- References that cannot serve (a missing file, a folder, a pipe, a link to
  one, a device, a file URL on another host, a file too short for its
  samples) fail the description at once: the tool, watched by strace, opens
  none of them (it may look at them), and nothing waits.
- With the debug switch NXResolveQTDataRefs off, nothing the movie names is
  opened at all.
"""
import os
import shutil
import subprocess
import tempfile
import unittest
import urllib.parse

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
MAKE = os.environ["REELWICK_MAKE_REFERENCE"]
WORK = tempfile.mkdtemp(prefix="reelwick-references-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK, "prefs", "host", "app"))
SOURCE = os.path.join(FIXTURES, "dv_pal.mov")
MEDIA = os.path.join(WORK, "media")
EDIT = os.path.join(WORK, "edit")


def tool(*args, env=None, timeout=60):
    result = subprocess.run([TOOL, *args], capture_output=True, env=env or ENV, timeout=timeout)
    return result.returncode, result.stdout, result.stderr.decode(errors="replace")


def traced(*args, env=None):
    """The tool's answer and every path it opened (open, openat, openat2)."""
    log = os.path.join(WORK, "strace.log")
    env = dict(env or ENV)
    # The leak checker of a sanitizer build stops the process's threads
    # with ptrace, which a traced process cannot: the untraced runs keep it.
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":detect_leaks=0"
    result = subprocess.run(["strace", "-f", "-qq", "-e", "trace=open,openat,openat2", "-o", log, TOOL, *args],
                            capture_output=True, env=env, timeout=60)
    opened = []
    with open(log, errors="replace") as lines:
        for line in lines:
            start = line.find('"')
            end = line.find('"', start + 1)
            if start >= 0 and end > start:
                opened.append(line[start + 1:end])
    return result.returncode, result.stderr.decode(errors="replace"), opened


def make(name, *reference):
    path = os.path.join(EDIT, name)
    subprocess.run([MAKE, SOURCE, path, *reference], check=True)
    return path


def wav_of(movie, name):
    out = os.path.join(WORK, name)
    code, _, err = tool("audio", movie, "-o", out)
    if code != 0:
        return "audio failed: " + err
    with open(out, "rb") as f:
        return f.read()


class ReferenceMovies(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(MEDIA)
        os.makedirs(EDIT)
        # The media, and copies of it where the references look.
        for name in ("clip.mov", "a clip%.mov"):
            shutil.copyfile(SOURCE, os.path.join(MEDIA, name))
        shutil.copyfile(SOURCE, os.path.join(EDIT, "beside.mov"))
        with open(SOURCE, "rb") as f:
            data = f.read()
        with open(os.path.join(MEDIA, "short.mov"), "wb") as f:
            f.write(data[:len(data) // 2])
        os.mkfifo(os.path.join(MEDIA, "pipe.mov"))
        os.symlink(os.path.join(MEDIA, "pipe.mov"), os.path.join(MEDIA, "link-to-pipe.mov"))
        os.makedirs(os.path.join(MEDIA, "folder.mov"))
        code, cls.frames, err = tool("frames", SOURCE)
        assert code == 0, err
        code, cls.drawn, err = tool("frames", SOURCE, "--format", "bgra")
        assert code == 0, err
        cls.sound = wav_of(SOURCE, "source.wav")

    def test_every_way_of_naming_the_media_plays_it(self):
        clip = os.path.join(MEDIA, "clip.mov")
        odd = os.path.join(MEDIA, "a clip%.mov")
        cases = {
            "relative.mov": ("url", "../media/clip.mov"),
            "absolute.mov": ("url", clip),
            "file-url.mov": ("url", "file://" + clip),
            "localhost.mov": ("url", "file://localhost" + clip),
            "escaped.mov": ("url", "file://" + urllib.parse.quote(odd)),
            "escaped-relative.mov": ("url", urllib.parse.quote("../media/a clip%.mov")),
            "alias-path.mov": ("alias", "clip.mov", clip),
            "alias-name.mov": ("alias", "beside.mov"),
        }
        for name, reference in cases.items():
            with self.subTest(name):
                movie = make(name, *reference)
                self.assertLess(os.path.getsize(movie), 64 * 1024, "the reference movie holds no media")
                # Drawn, every picture is the self-contained movie's.
                code, frames, err = tool("frames", movie, "--format", "bgra")
                self.assertEqual(code, 0, err)
                self.assertEqual(frames, self.drawn)
                # In the format the plug-in offers first: the stored DV
                # frames passed through, except behind an alias, whose
                # frames are always drawn.
                code, frames, err = tool("frames", movie)
                self.assertEqual(code, 0, err)
                self.assertEqual(frames, self.drawn if reference[0] == "alias" else self.frames)
                self.assertEqual(wav_of(movie, name + ".wav"), self.sound)

    def test_references_that_cannot_serve_fail_at_once_opening_nothing_but_regular_files(self):
        clip = os.path.join(MEDIA, "clip.mov")
        cases = {
            "missing.mov": (("url", "../media/missing.mov"), os.path.join(MEDIA, "missing.mov")),
            "folder.mov": (("url", "../media/folder.mov"), os.path.join(MEDIA, "folder.mov")),
            "pipe.mov": (("url", "file://" + os.path.join(MEDIA, "pipe.mov")), os.path.join(MEDIA, "pipe.mov")),
            "link.mov": (("url", "../media/link-to-pipe.mov"), os.path.join(MEDIA, "link-to-pipe.mov")),
            "device.mov": (("url", "/dev/zero"), "/dev/zero"),
            "other-host.mov": (("url", "file://otherhost" + clip), "otherhost"),
            "alias-device.mov": (("alias", "zero", "/dev/zero"), "/dev/zero"),
            "short.mov": (("url", "../media/short.mov"), None),
        }
        for name, (reference, target) in cases.items():
            with self.subTest(name):
                movie = make(name, *reference)
                code, err, opened = traced("info", movie)
                self.assertNotEqual(code, 0, "the description of %s succeeded" % name)
                self.assertIn("reelwick info", err)
                if target is not None:
                    self.assertEqual([path for path in opened if target in path], [],
                                     "the tool opened what %s names" % name)
        # The regular file cut short is opened (it is a regular file) and
        # refused for its size.
        code, _, opened = traced("info", os.path.join(EDIT, "short.mov"))
        self.assertTrue(os.path.join(EDIT, "..", "media", "short.mov") in opened, "the cut media was not opened")

    def test_the_debug_switch_stops_resolution(self):
        movie = make("switch.mov", "url", "../media/clip.mov")
        target = os.path.join(EDIT, "..", "media", "clip.mov")
        # Resolved, the media is opened (so the watch below can see it)...
        code, err, opened = traced("frames", movie)
        self.assertEqual(code, 0, err)
        self.assertTrue(target in opened, "the media was not opened")
        # ...and with the switch off, under the editor (application type 1,
        # where the switch is read), it is not, and frames cannot be had.
        database = os.path.join(WORK, "debug.db")
        with open(database, "w") as f:
            f.write("NXResolveQTDataRefs=false\n")
        env = dict(ENV, REELWICK_DEBUG_DB=database)
        code, err, opened = traced("frames", movie, "--app-type", "1", env=env)
        self.assertNotEqual(code, 0)
        self.assertEqual([path for path in opened if "clip.mov" in path], [])
        # Under another application type the switch is not read.
        code, err, opened = traced("frames", movie, "--app-type", "2", env=env)
        self.assertEqual(code, 0, err)
        self.assertTrue(target in opened, "the media was not opened under application type 2")


if __name__ == "__main__":
    try:
        unittest.main(verbosity=2)
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
