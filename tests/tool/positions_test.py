#!/usr/bin/env python3
"""Positions in every form on files at 23.976, 25, 29.97 drop-frame and
59.94 drop-frame frames a second: `--frame N`, `--time SECONDS` and
`--timecode TC` name the frame ffmpeg's select gives at that time (or of
that number), timecodes count as SMPTE drop-frame counting does across a
minute's edge, trims by timecode keep exactly the frames named, sound cut
by position is ffmpeg's samples of that range, and positions outside the
movie are usage errors."""
import json
import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest
from fractions import Fraction

TOOL = os.environ["REELWICK_TOOL"]
WORK = tempfile.mkdtemp(prefix="reelwick-positions-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK, "prefs", "host", "app"))

# name: (rate, seconds, start timecode, drop-frame)
FILES = {
    "r23976.mov": (Fraction(24000, 1001), 3, "00:59:58:12", False),
    "r25.mov": (Fraction(25), 3, "10:00:00:00", False),
    "r2997df.mov": (Fraction(30000, 1001), 3, "00:00:58;20", True),
    "r5994df.mov": (Fraction(60000, 1001), 2, "00:00:59;40", True),
}


def tool(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, env=ENV, timeout=120)


def path(name):
    return os.path.join(WORK, name)


def setUpModule():
    for name, (rate, seconds, start, _) in FILES.items():
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        f"testsrc2=size=96x64:rate={rate.numerator}/{rate.denominator}:duration={seconds}",
                        "-f", "lavfi", "-i", f"aevalsrc=sin(2*PI*(200+400*t)*t)|0.5*sin(2*PI*900*t):s=48000:d={seconds}",
                        "-c:v", "mpeg4", "-q:v", "3", "-g", "12", "-c:a", "pcm_s24le", "-timecode", start,
                        "-shortest", path(name)], check=True)


def labels_from_midnight(text, fps, drop):
    """SMPTE 12M counting: the frames from 00:00:00:00 to the label."""
    h, m, s, f = (int(x) for x in text.replace(";", ":").split(":"))
    total = (h * 3600 + m * 60 + s) * fps + f
    if drop:
        minutes = h * 60 + m
        total -= fps // 15 * (minutes - minutes // 10)
    return total


def label(count, fps, drop):
    """The label `count` frames from midnight, by SMPTE 12M counting."""
    if drop:
        skip = fps // 15
        ten, rest = divmod(count, fps * 600 - 9 * skip)
        count += 9 * skip * ten + (skip * ((rest - skip) // (fps * 60 - skip)) if rest >= skip else 0)
    f = count % fps
    s = count // fps % 60
    m = count // (fps * 60) % 60
    h = count // (fps * 3600)
    return f"{h:02d}:{m:02d}:{s:02d}{';' if drop else ':'}{f:02d}"


def frame_count(name):
    return json.loads(tool("info", path(name), "--json").stdout)["nb_frames"]


def peer_selected(name, expression):
    """The frames ffmpeg's select lets through, as (count, picture of the
    last) in RGB."""
    hashes = subprocess.run(["ffmpeg", "-v", "error", "-i", path(name), "-map", "0:v", "-vf",
                             f"select='{expression}'", "-vsync", "0", "-f", "framemd5", "-"],
                            capture_output=True, text=True, check=True).stdout
    count = len([l for l in hashes.splitlines() if not l.startswith("#")])
    return count


def peer_picture(name, number):
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path(name), "-vf", f"select=eq(n\\,{number})", "-frames:v",
                           "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout


def our_picture(name, option, value):
    out = path("frame.png")
    run = tool("frame", path(name), option, value, "-o", out)
    assert run.returncode == 0, run.stderr
    return subprocess.run(["ffmpeg", "-v", "error", "-i", out, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          capture_output=True, check=True).stdout


def psnr(a, b):
    if len(a) != len(b):
        return -1
    error = sum((x - y) * (x - y) for x, y in zip(a, b)) / len(a)
    return 99.0 if error == 0 else 10 * math.log10(255 * 255 / error)


def told(name, option, value):
    run = tool("timecode", path(name), option, value, "--json")
    assert run.returncode == 0, run.stderr
    return json.loads(run.stdout)


class Positions(unittest.TestCase):
    def test_each_form_names_the_frame_ffmpeg_selects(self):
        for name, (rate, seconds, start, drop) in FILES.items():
            fps = round(rate)
            total = frame_count(name)
            self.assertEqual(total, math.ceil(rate * seconds))
            first = labels_from_midnight(start, fps, drop)
            last_start = Fraction(total - 1) / rate
            cases = []
            for number in (0, 1, 13, total - 1):
                cases.append(("--frame", str(number), number))
            for time in ("0", "0.5", "1", "1.2345", f"{math.ceil(last_start * 10**6) / 10**6:.6f}",
                         f"{float(Fraction(7) / rate + Fraction(1, 1000)):.4f}s"):
                # The frame shown at that time: the last ffmpeg's select
                # takes up to it.
                seconds_value = time.rstrip("s")
                count = peer_selected(name, f"lte(t\\,{seconds_value})")
                cases.append(("--time", time, count - 1))
            for offset in (0, 1, 11, 40, total - 1):
                cases.append(("--timecode", label(first + offset, fps, drop), offset))
            for option, value, want in cases:
                with self.subTest(file=name, option=option, value=value):
                    answer = told(name, option, value)
                    self.assertEqual(answer["frame"], want)
                    self.assertEqual(answer["frame_timecode"], label(first + want, fps, drop))
                    # The time it starts names it again.
                    self.assertEqual(told(name, "--time", str(answer["time"]))["frame"], want)
                    if option != "--frame" or value in ("1", str(total - 1)):
                        quality = psnr(our_picture(name, option, value), peer_picture(name, want))
                        self.assertGreaterEqual(quality, 40, f"{quality:.1f} dB against ffmpeg's frame {want}")

    def test_drop_frame_labels_skip_at_a_minutes_edge(self):
        # By hand: 00:00:58;20 at 29.97 is followed, 40 frames on, by
        # 00:01:00;02 (;00 and ;01 are skipped); at 59.94, 20 frames after
        # 00:00:59;40 comes 00:01:00;04.
        for name, before, after, frames in (("r2997df.mov", "00:00:59;29", "00:01:00;02", 40),
                                            ("r5994df.mov", "00:00:59;59", "00:01:00;04", 20)):
            with self.subTest(file=name):
                self.assertEqual(told(name, "--timecode", before)["frame"], frames - 1)
                self.assertEqual(told(name, "--timecode", after)["frame"], frames)
                self.assertEqual(told(name, "--frame", str(frames))["frame_timecode"], after)
                skipped = after[:-2] + "00"
                run = tool("timecode", path(name), "--timecode", skipped)
                self.assertEqual(run.returncode, 2)
                self.assertIn("skips", run.stderr)

    def test_every_frames_label_is_smpte_counting(self):
        # Every frame at once, as the contact sheet labels them.
        for name, (rate, _, start, drop) in FILES.items():
            with self.subTest(file=name):
                fps = round(rate)
                first = labels_from_midnight(start, fps, drop)
                run = tool("sheet", path(name), "--frames", "500", "--width", "160", "-o", path("all.png"), "--json")
                self.assertEqual(run.returncode, 0, run.stderr)
                cells = json.loads(run.stdout)["cells"]
                self.assertEqual([c["frame"] for c in cells], list(range(frame_count(name))))
                self.assertEqual([c["timecode"] for c in cells], [label(first + c["frame"], fps, drop) for c in cells])

    def test_positions_outside_the_movie_are_usage_errors(self):
        name = "r25.mov"
        total = frame_count(name)
        for args, words in ((("--frame", str(total)), "lies past the last frame"),
                            (("--time", "3"), "lies past the last frame"),
                            (("--timecode", "10:00:03:00"), "lies past the last frame"),
                            (("--timecode", "09:59:59:24"), "lies before the file's first frame, 10:00:00:00"),
                            (("--timecode", "10:00:00;00"), "does not drop frames"),
                            (("--frame", "-1"), "--frame")):
            with self.subTest(args=args):
                for command in (("frame", path(name), *args, "-o", path("x.png")), ("timecode", path(name), *args)):
                    run = tool(*command)
                    self.assertEqual(run.returncode, 2, run.stderr)
                    self.assertIn(words, run.stderr)
        for args, words in ((("--from", "10:00:03:00"), "lies past the last frame"),
                            (("--from", "2s", "--to", "1s"), "keeps nothing"),
                            (("--to", "76"), "lies past the last frame"),
                            (("--from", "3.5"), "is not a position")):
            with self.subTest(trim=args):
                run = tool("trim", path(name), path("out.mov"), *args)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(words, run.stderr)
                self.assertFalse(os.path.exists(path("out.mov")))

    def test_trims_by_timecode_keep_exactly_the_frames_named(self):
        for name, (rate, _, start, drop) in FILES.items():
            fps = round(rate)
            first = labels_from_midnight(start, fps, drop)
            for a, b, how in ((3, 30, "to"), (11, 45, "to"), (0, 17, "duration"), (25, 40, "seconds")):
                with self.subTest(file=name, range=(a, b), how=how):
                    out = path(f"trim-{name}")
                    if os.path.exists(out):
                        os.unlink(out)
                    if how == "to":
                        args = ("--from", label(first + a, fps, drop), "--to", label(first + b, fps, drop))
                    elif how == "duration":
                        args = ("--from", label(first + a, fps, drop), "--duration", label(b - a, fps, False))
                    else:
                        args = ("--from", f"{math.ceil(Fraction(a) / rate * 10**6) / 10**6:.6f}s",
                                "--duration", str(b - a))
                    run = tool("trim", path(name), out, *args)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    kept = subprocess.run(["ffmpeg", "-v", "error", "-i", out, "-map", "0:v", "-f", "framemd5", "-"],
                                          capture_output=True, text=True, check=True).stdout
                    source = subprocess.run(["ffmpeg", "-v", "error", "-i", path(name), "-map", "0:v", "-vf",
                                             f"select=between(n\\,{a}\\,{b - 1})", "-vsync", "0", "-f", "framemd5",
                                             "-"], capture_output=True, text=True, check=True).stdout
                    digests = lambda text: [l.split(",")[-1].strip() for l in text.splitlines() if not l.startswith("#")]
                    self.assertEqual(digests(kept), digests(source))
                    self.assertEqual(len(digests(kept)), b - a)

    def test_sound_cut_by_position_is_ffmpegs_samples_of_that_range(self):
        for name, (rate, _, start, drop) in FILES.items():
            fps = round(rate)
            first = labels_from_midnight(start, fps, drop)
            for args, a, b in ((("--from", label(first + 5, fps, drop), "--to", label(first + 29, fps, drop)),
                                5, 29),
                               (("--from", "12", "--duration", "1s"), 12, None),
                               (("--from", "0.25s", "--to", "0.75s"), None, None)):
                with self.subTest(file=name, args=args):
                    # A frame starts at its nearest sample; seconds at the one they fall in.
                    first_sample = (math.floor(Fraction(a) / rate * 48000 + Fraction(1, 2)) if a is not None
                                    else 12000)
                    if b is not None:
                        end = math.floor(Fraction(b) / rate * 48000 + Fraction(1, 2))
                    elif args[2] == "--duration":
                        end = first_sample + 48000
                    else:
                        end = 36000
                    wav = path("cut.wav")
                    run = tool("audio", path(name), *args, "-o", wav)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    with open(wav, "rb") as f:
                        data = f.read()
                    ours = data[data.index(b"data") + 8:]
                    peer = subprocess.run(["ffmpeg", "-v", "error", "-i", path(name), "-map", "0:a", "-af",
                                           f"atrim=start_sample={first_sample}:end_sample={end}", "-f", "f32le", "-"],
                                          capture_output=True, check=True).stdout
                    self.assertEqual(len(ours), (end - first_sample) * 2 * 4)
                    self.assertEqual(ours, peer)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]])
