#!/usr/bin/env python3
"""`reelwick sheet`: each cell is `frame` of its frame scaled to the cell,
each label is the timecode `timecode` reports for that frame and the
frame's number (read back by drawing candidate texts with ffmpeg's drawtext
in the same font and finding the one the pixels are), the header is the
info summary, and each waveform column is as high as the peak of `audio`'s
samples over that column's range."""
import json
import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
WORK = tempfile.mkdtemp(prefix="reelwick-sheet-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK, "prefs", "host", "app"))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
FONT_PIXELS = 13
LINE = 17  # the font's ascent and descent
BACKGROUND = (24, 24, 24)
TEXT = (235, 235, 235)
PEAK = (90, 200, 120)
STRIP = 48


def tool(*args, check=True):
    run = subprocess.run([TOOL, *args], capture_output=True, text=True, env=ENV, timeout=300)
    if check and run.returncode != 0:
        raise AssertionError(f"{args}: exit {run.returncode}: {run.stderr}")
    return run


def ffmpeg(*args):
    return subprocess.run(["ffmpeg", "-v", "error", *args], capture_output=True, check=True).stdout


class Picture:
    """Packed 8-bit RGB pixels of an image file."""

    def __init__(self, path, width=None, height=None):
        scale = ["-vf", f"scale={width}:{height}"] if width else []
        info = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0",
                               path], capture_output=True, text=True, check=True).stdout.split(",")
        self.width, self.height = (width, height) if width else (int(info[0]), int(info[1]))
        self.rgb = ffmpeg("-i", path, *scale, "-f", "rawvideo", "-pix_fmt", "rgb24", "-")

    def crop(self, x, y, w, h):
        rows = []
        for row in range(y, y + h):
            at = (row * self.width + x) * 3
            rows.append(self.rgb[at:at + w * 3])
        return b"".join(rows)

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])


def psnr(a, b):
    error = sum((x - y) * (x - y) for x, y in zip(a, b)) / len(a)
    return 99.0 if error == 0 else 10 * math.log10(255 * 255 / error)


def drawn_text(text, width, height, at=0):
    """`text` as ffmpeg's drawtext draws it in the sheet's font, colours and
    size, `at` pixels in from the top left of a width x height picture, as
    grey levels."""
    path = os.path.join(WORK, "text.txt")
    with open(path, "w") as f:
        f.write(text)
    colour = "0x%02X%02X%02X" % BACKGROUND
    # The colour source makes 4:2:0 pictures, of even sizes: a row or a
    # column more is cut off again.
    even_width, even_height = width + width % 2, height + height % 2
    rgb = ffmpeg("-f", "lavfi", "-i", f"color=c={colour}:s={even_width}x{even_height}:d=1", "-vf",
                 f"format=rgb24,drawtext=fontfile={FONT}:textfile={path}:fontsize={FONT_PIXELS}:"
                 f"fontcolor=0x%02X%02X%02X:x={at}:y={at}" % TEXT, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                 "rgb24", "-")
    assert len(rgb) == even_width * even_height * 3, (len(rgb), width, height)
    rows = [rgb[y * even_width * 3:(y * even_width + width) * 3] for y in range(height)]
    return gray(b"".join(rows))


def gray(rgb):
    return bytes(round(0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2]) for i in range(0, len(rgb), 3))


def text_distance(region, width, height, text):
    """The mean difference between a region (grey levels) and `text` drawn
    by ffmpeg, at the best of small shifts (drawtext puts a line's top, the
    sheet its baseline)."""
    pad = 4
    drawn = drawn_text(text, width + 2 * pad, height + 2 * pad, pad)
    stride = width + 2 * pad
    best = None
    for dy in range(-pad, pad + 1):
        for dx in range(-pad, pad + 1):
            total = 0
            for y in range(height):
                sy = y - dy + pad
                row = drawn[sy * stride:(sy + 1) * stride]
                for x in range(width):
                    total += abs(region[y * width + x] - row[x - dx + pad])
            mean = total / (width * height)
            best = mean if best is None or mean < best else best
    return best


def read_wav(path):
    """Channels of a float WAV file as lists of samples."""
    with open(path, "rb") as f:
        data = f.read()
    at, channels, samples = 12, 0, b""
    while at + 8 <= len(data):
        kind, size = struct.unpack_from("<4sI", data, at)
        if kind == b"fmt ":
            channels = struct.unpack_from("<H", data, at + 10)[0]
        if kind == b"data":
            samples = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    values = struct.unpack(f"<{len(samples) // 4}f", samples)
    return [values[c::channels] for c in range(channels)]


def make(name, *args):
    path = os.path.join(WORK, name)
    ffmpeg("-y", *args, path)
    return path


class Sheet(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # 29.97 drop-frame across a minute's edge, where labels ;00 and ;01
        # are skipped, with two channels of rising and falling loudness.
        cls.df = make("df.mov", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30000/1001:duration=3", "-f", "lavfi",
                      "-i", "aevalsrc=0.9*sin(2*PI*300*t)*t/3|0.5*sin(2*PI*700*t)*(1-t/3):s=48000:d=3",
                      "-c:v", "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le", "-timecode", "00:00:59;10", "-shortest")
        cls.sheets = {}

    def sheet(self, path, *extra):
        out = os.path.join(WORK, os.path.basename(path) + "".join(extra).replace("-", "_") + ".png")
        layout = json.loads(tool("sheet", path, "-o", out, "--json", *extra).stdout)
        self.assertEqual(layout["output"], out)
        return layout, Picture(out)

    def test_each_cell_is_its_frame_scaled_to_it(self):
        for name, extra in (("df.mov", ["--frames", "8"]), ("dv_ntsc.mov", []),
                            ("prores_4444_alpha.mov", ["--width", "700"]), ("uncompressed_2vuy_sd.mov", [])):
            path = self.df if name == "df.mov" else os.path.join(FIXTURES, name)
            with self.subTest(file=name):
                layout, picture = self.sheet(path, *extra)
                self.assertEqual((picture.width, picture.height), (layout["width"], layout["height"]))
                frames = [cell["frame"] for cell in layout["cells"]]
                self.assertEqual(frames, sorted(set(frames)))
                # The cells are the frames as shown: their pixel aspect applied
                # (DV's 10:11 makes a 720x480 frame 4:3).
                video = json.loads(tool("info", path, "--json").stdout)["video"]
                across, down = (int(x) for x in video["sample_aspect_ratio"].split(":"))
                cell = layout["cells"][0]
                shown = cell["width"] * video["frame_height"] * down / (video["frame_width"] * across)
                self.assertLessEqual(abs(cell["height"] - shown), 0.5, (cell, video))
                for cell in layout["cells"]:
                    png = os.path.join(WORK, "cell.png")
                    tool("frame", path, "--frame", str(cell["frame"]), "-o", png)
                    want = Picture(png, cell["width"], cell["height"]).rgb
                    got = picture.crop(cell["x"], cell["y"], cell["width"], cell["height"])
                    quality = psnr(got, want)
                    self.assertGreaterEqual(quality, 35, f"frame {cell['frame']}: {quality:.1f} dB")

    def test_the_frames_asked_for(self):
        info = json.loads(tool("info", self.df, "--json").stdout)
        total = info["nb_frames"]
        layout, _ = self.sheet(self.df, "--frames", "5")
        # Spread evenly from the first.
        self.assertEqual([c["frame"] for c in layout["cells"]], [i * total // 5 for i in range(5)])
        layout, _ = self.sheet(self.df, "--every", "0.5")
        # Every half second the file lasts (3.003 s: 3.0 s is in its last frame).
        times = [json.loads(tool("timecode", self.df, "--time", f"{k * 0.5}", "--json").stdout)["frame"]
                 for k in range(7)]
        self.assertEqual([c["frame"] for c in layout["cells"]], times)
        # Asking for more frames than there are gives them all.
        layout, _ = self.sheet(os.path.join(FIXTURES, "dv_pal.mov"), "--frames", "100")
        self.assertEqual([c["frame"] for c in layout["cells"]], list(range(13)))

    def test_labels_are_the_timecodes_timecode_reports(self):
        layout, picture = self.sheet(self.df, "--frames", "9")
        for cell in layout["cells"]:
            frame = cell["frame"]
            told = json.loads(tool("timecode", self.df, "--frame", str(frame), "--json").stdout)
            want = f"{told['frame_timecode']}  #{frame}"
            self.assertEqual(cell["label"], want)
            # The pixels under the cell are that text, not a neighbour's.
            candidates = {}
            for other in (frame - 1, frame, frame + 1):
                if 0 <= other < 90:
                    tc = json.loads(tool("timecode", self.df, "--frame", str(other), "--json").stdout)["frame_timecode"]
                    candidates[other] = f"{tc}  #{other}"
            width = min(cell["width"], max(len(t) for t in candidates.values()) * 8 + 8)
            region = gray(picture.crop(cell["x"], cell["y"] + cell["height"], width, LINE))
            distances = {other: text_distance(region, width, LINE, text) for other, text in candidates.items()}
            self.assertEqual(min(distances, key=distances.get), frame, distances)
            self.assertLess(distances[frame], 2.0, distances)
        # The minute's edge: 00:00:59;29 is followed by 00:01:00;02.
        labels = [json.loads(tool("timecode", self.df, "--frame", str(n), "--json").stdout)["frame_timecode"]
                  for n in (19, 20)]
        self.assertEqual(labels, ["00:00:59;29", "00:01:00;02"])

    def test_the_header_is_the_info_summary(self):
        layout, picture = self.sheet(self.df, "--frames", "2")
        info = json.loads(tool("info", self.df, "--json").stdout)
        video, audio = info["video"], info["audio"]
        summary = (f"{video['width']}x{video['height']} {video['codec_long_name']}, {video['frame_rate']:.3f}".rstrip("0")
                   + f" fps, {info['duration']:g} s ({info['nb_frames']} frames), TC {info['timecode']}, "
                   + f"{audio['sample_rate']} Hz {audio['channel_layout']}")
        width = len(summary) * 8 + 4
        region = gray(picture.crop(8, 8 + LINE, width, LINE))
        near = text_distance(region, width, LINE, summary)
        wrong = text_distance(region, width, LINE, summary.replace(f"({info['nb_frames']} frames)",
                                                                    f"({info['nb_frames'] + 1} frames)"))
        self.assertLess(near, 2.0)
        self.assertLess(near, wrong)

    def test_each_waveform_column_is_the_peak_of_its_samples(self):
        for name, path in (("df.mov", self.df), ("pcm_5_1.mov", os.path.join(FIXTURES, "pcm_5_1.mov"))):
            with self.subTest(file=name):
                layout, picture = self.sheet(path, "--width", "640")
                wav = os.path.join(WORK, "sound.wav")
                tool("audio", path, "-o", wav)
                channels = read_wav(wav)
                self.assertEqual(len(layout["strips"]), len(channels))
                for strip, samples in zip(layout["strips"], channels):
                    count, width = strip["samples"], strip["width"]
                    self.assertEqual(count, len(samples))
                    peaks = [0.0] * width
                    for i, value in enumerate(samples):
                        k = i * width // count
                        peaks[k] = max(peaks[k], abs(value))
                    for k in range(width):
                        column = [picture.pixel(strip["x"] + k, strip["y"] + r) for r in range(STRIP)]
                        lit = [r for r, p in enumerate(column) if p == PEAK]
                        half = len(lit) // 2
                        want = min(STRIP // 2, math.floor(min(peaks[k], 1.0) * STRIP / 2 + 0.5))
                        edge = abs(peaks[k] * STRIP / 2 % 1 - 0.5) < 1e-4
                        self.assertTrue(half == want or (edge and abs(half - want) == 1),
                                        f"channel {strip['channel']} column {k}: {half} against {want}")
                        if lit:
                            # As high above the middle as below.
                            self.assertEqual((lit[0], lit[-1]), (STRIP // 2 - half, STRIP // 2 + half - 1))
                        self.assertEqual(len(lit), 2 * half)
                # The loudness the sound was made with shows: the first
                # channel rises to 0.9, near the strip's edges at its end.
                if name == "df.mov":
                    first = layout["strips"][0]
                    top_row = first["y"] + 6
                    self.assertNotEqual(picture.pixel(first["x"] + 10, top_row), PEAK)
                    self.assertEqual(picture.pixel(first["x"] + first["width"] - 10, top_row), PEAK)

    def test_bad_command_lines(self):
        path = os.path.join(FIXTURES, "dv_pal.mov")
        for args, words in ((["--frames", "0"], "--frames"), (["--frames", "x"], "--frames"),
                            (["--every", "0"], "--every"), (["--frames", "3", "--every", "1"], "not both"),
                            (["--width", "20"], "--width"),
                            (["--json", "-o", "-"], "standard output")):
            with self.subTest(args=args):
                run = tool("sheet", path, *(args if "-o" in args else args + ["-o", os.path.join(WORK, "x.png")]),
                           check=False)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(words, run.stderr)
        run = tool("sheet", os.path.join(WORK, "missing.mov"), "-o", os.path.join(WORK, "x.png"), check=False)
        self.assertEqual(run.returncode, 3)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]])
