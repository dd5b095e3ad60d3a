#!/usr/bin/env python3
"""examples/minimal_host.c, the host developer's example, run on real files:
what it prints (size, rate, frame 0's checksum, the first second of sound's
checksum) must be what the reelwick tool reports for the same file."""
import hashlib
import json
import os
import struct
import subprocess
import tempfile
import unittest

HOST = os.environ["REELWICK_MINIMAL_HOST"]
TOOL = os.environ["REELWICK_TOOL"]
MODULE = os.environ["REELWICK_MODULE"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
GUIDE = os.path.join(os.environ["REELWICK_SOURCE_DIR"], "docs", "hosting.md")

WORK = tempfile.mkdtemp(prefix="reelwick-minimal-host-")

# Files from two writers (ffmpeg and GStreamer's muxers), picture and sound,
# picture only, sound only, decoded and DV.
FILES = ["h264_bframes.mp4", "dv_ntsc.mov", "aac_stereo.m4a", "prores_hq.mov", "mobile.3gp",
         "gstreamer/h264_qtmux.mov", "gstreamer/dv_qtmux.mov"]


def env():
    e = {k: v for k, v in os.environ.items() if not k.startswith("REELWICK_")}
    # The module keeps its rule files in the host's configuration folder;
    # this host names none, so it gets the default one under this.
    e["XDG_CONFIG_HOME"] = os.path.join(WORK, "config")
    e["HOME"] = WORK
    e["REELWICK_PREF_DIR"] = os.path.join(WORK, "prefs", "host", "app")
    return e


def minimal_host(path, host=HOST, module=MODULE):
    run = subprocess.run([host, module, path], capture_output=True, text=True, env=env(), timeout=120)
    if run.returncode != 0:
        raise AssertionError(f"minimal_host {path}: exit {run.returncode}: {run.stderr}")
    lines = {}
    for line in run.stdout.splitlines():
        key, _, value = line.partition(": ")
        lines[key] = value
    return lines


def tool(*args):
    run = subprocess.run([TOOL, *args], capture_output=True, text=True, env=env(), timeout=120)
    if run.returncode != 0:
        raise AssertionError(f"reelwick {args}: exit {run.returncode}: {run.stderr}")
    return run.stdout


def wav_samples(path):
    """The data chunk of a WAV file."""
    with open(path, "rb") as f:
        data = f.read()
    at = 12
    while at + 8 <= len(data):
        kind, size = struct.unpack_from("<4sI", data, at)
        if kind == b"data":
            return data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    raise AssertionError(f"{path} has no data chunk")


def expected(path):
    """What the tool says about the same file, in the example's terms."""
    # info leaves out what the module did not write; the example's record
    # starts zeroed.
    info = {"width": 0, "height": 0, "rateScale": 0, "frameDuration": 0, "hasPicture": False, "hasSound": False,
            **json.loads(tool("info", path, "--record", "--json"))}
    answer = {"size": f"{info['width']}x{info['height']}",
              "rate": f"{info['rateScale']}/{info['frameDuration']}",
              "formats": str(sum(1 for line in tool("formats").splitlines() if line.startswith("format ")))}
    if info["hasPicture"]:
        frame0 = [line for line in tool("frames", path, "--format", "bgra").splitlines()
                  if not line.startswith("#")][0]
        fields = [f.strip() for f in frame0.split(",")]
        answer["frame 0"] = f"bgra {info['width']}x{info['height']} {fields[5]}"
    if info["hasSound"]:
        rate = int(info["sampleRate"])
        frames = min(rate, info["audioFrames"])
        wav = os.path.join(WORK, "sound.wav")
        tool("audio", path, "-o", wav, "--frames", str(frames))
        samples = wav_samples(wav)
        answer["sound"] = (f"{info['channels']} channels, {rate} Hz, {frames} frames "
                           f"{hashlib.md5(samples).hexdigest()}")
    return answer


class MinimalHost(unittest.TestCase):
    def test_prints_what_the_tool_reports(self):
        for name in FILES:
            with self.subTest(file=name):
                path = os.path.join(FIXTURES, name)
                printed = minimal_host(path)
                self.assertEqual(printed, expected(path))

    def test_the_guide_shows_what_it_prints(self):
        with open(GUIDE) as f:
            text = f.read()
        marker = "<!-- minimal_host output for tests/fixtures/h264_bframes.mp4"
        block = text[text.index(marker):].split("```\n")[1]
        run = subprocess.run([HOST, MODULE, os.path.join(FIXTURES, "h264_bframes.mp4")], capture_output=True,
                             text=True, env=env(), timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(block, run.stdout)

    def test_failures_name_the_file_and_exit_with_a_code(self):
        not_movie = os.path.join(WORK, "notes.mov")
        with open(not_movie, "w") as f:
            f.write("not a movie\n")
        cases = [([MODULE, os.path.join(WORK, "missing.mov")], 3, "missing.mov: no such file"),
                 ([MODULE, not_movie], 1, "notes.mov: opening failed (code -2048)"),
                 ([os.path.join(WORK, "none.so"), not_movie], 3, "cannot load"),
                 ([MODULE], 2, "usage: minimal_host MODULE FILE")]
        for args, code, message in cases:
            with self.subTest(args=args):
                run = subprocess.run([HOST, *args], capture_output=True, text=True, env=env(), timeout=60)
                self.assertEqual(run.returncode, code, run.stderr)
                self.assertIn(message, run.stderr)


if __name__ == "__main__":
    unittest.main()
