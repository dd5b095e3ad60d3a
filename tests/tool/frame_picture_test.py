#!/usr/bin/env python3
"""`reelwick frame -o x.png` writes a picture whatever the host received:
a stored DV, '2vuy' or 'v210' frame is decoded, and its pixels are ffmpeg's
decode of that frame converted with the same matrix; the stored bytes come
with --raw or a name that is not .png, and `-o -` writes either to
standard output with nothing else mixed in."""
import hashlib
import math
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
WORK = tempfile.mkdtemp(prefix="reelwick-frame-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK, "prefs", "host", "app"))

# Files whose frames the host takes as stored, a frame of each, and the
# format the plug-in hands it over in.
STORED = [
    ("dv_ntsc.mov", 3, "dvn2"), ("dv_pal.dv", 5, "dvp2"), ("dv50_ntsc.mov", 2, "dvn5"),
    ("dvcprohd_1080i50.mov", 1, "dvp1"), ("dvcprohd_1080i60.mov", 1, "dvn1"), ("dvcprohd_720p60.mov", 1, "dvn7"),
    ("uncompressed_2vuy_sd.mov", 1, "uyvy"), ("uncompressed_2vuy_hd.mov", 0, "uyv7"), ("v210_sd.mov", 1, "v210"),
    ("gstreamer/uyvy_qtmux.mov", 2, "uyvy"), ("gstreamer/v210_qtmux.mov", 2, "v210"),
    ("gstreamer/dv_qtmux.mov", 1, "dvn2"),
]


def tool(*args, text=True):
    return subprocess.run([TOOL, *args], capture_output=True, text=text, env=ENV, timeout=120)


def rgb(path, frame=0, matrix=None, deep=False):
    """Frame `frame` of `path` decoded by ffmpeg as packed RGB (48-bit
    big-endian for 10-bit pictures), converted from Y'CbCr with `matrix`."""
    filters = [f"select=eq(n\\,{frame})"]
    if matrix:
        filters.append(f"scale=in_color_matrix={matrix}:in_range=tv:out_range=pc:flags=bicubic+accurate_rnd+full_chroma_int")
    run = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", ",".join(filters), "-frames:v", "1",
                          "-f", "rawvideo", "-pix_fmt", "rgb48be" if deep else "rgb24", "-"],
                         capture_output=True, check=True)
    return run.stdout


def psnr(a, b, deep=False):
    if len(a) != len(b):
        return -1.0
    if deep:
        a = [(a[i] << 8) | a[i + 1] for i in range(0, len(a), 2)]
        b = [(b[i] << 8) | b[i + 1] for i in range(0, len(b), 2)]
    peak = 65535 if deep else 255
    error = sum((x - y) * (x - y) for x, y in zip(a, b)) / len(a)
    return 99.0 if error == 0 else 10 * math.log10(peak * peak / error)


def probe(path, entries):
    run = subprocess.run(["ffprobe", "-v", "error", "-show_entries", entries, "-of", "default=nw=1:nk=1", path],
                         capture_output=True, text=True, check=True)
    return run.stdout.split()


def stored_packet_md5(path, frame):
    run = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-c", "copy", "-f", "framemd5", "-"],
                         capture_output=True, text=True, check=True)
    lines = [line for line in run.stdout.splitlines() if not line.startswith("#")]
    return lines[frame].split(",")[-1].strip()


class StoredFramesAsPictures(unittest.TestCase):
    def test_a_png_of_a_stored_frame_is_its_decoded_picture(self):
        for name, frame, host_format in STORED:
            path = os.path.join(FIXTURES, name)
            with self.subTest(file=name):
                png = os.path.join(WORK, os.path.basename(name) + ".png")
                run = tool("frame", path, "--frame", str(frame), "-o", png)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn(f"{host_format} ", run.stdout)
                self.assertIn("as PNG", run.stdout)
                codec, width, height, pix_fmt = probe(png, "stream=codec_name,width,height,pix_fmt")
                self.assertEqual(codec, "png")
                deep = host_format.startswith("v21")
                self.assertEqual(pix_fmt, "rgb48be" if deep else "rgb24")
                peer_width, peer_height = map(int, probe(path, "stream=width,height")[:2])
                self.assertEqual((int(width), int(height)), (peer_width, peer_height))
                # The engine's matrix for a picture that states none.
                matrix = "bt709" if peer_height > 576 else "bt601"
                ours = rgb(png, deep=deep)
                theirs = rgb(path, frame, matrix, deep)
                quality = psnr(ours, theirs, deep)
                print(f"{name} frame {frame}: {quality:.1f} dB against ffmpeg's decode", file=sys.stderr)
                self.assertGreaterEqual(quality, 45, name)
                # Another frame is another picture: the PNG is of the frame asked for.
                if name != "uncompressed_2vuy_hd.mov":  # its only frame
                    other = rgb(path, 0 if frame else 1, matrix, deep)
                    self.assertLess(psnr(ours, other, deep), quality - 3)

    def test_the_stored_bytes_come_with_raw_or_another_name(self):
        path = os.path.join(FIXTURES, "dv_ntsc.mov")
        want = stored_packet_md5(path, 3)
        for args in (["-o", os.path.join(WORK, "frame3.dv")], ["--raw", "-o", os.path.join(WORK, "frame3.png")],
                     ["-o", os.path.join(WORK, "frame3.PNG.bin")]):
            with self.subTest(args=args):
                run = tool("frame", path, "--frame", "3", *args)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn("as the host received it", run.stdout)
                with open(args[-1], "rb") as f:
                    self.assertEqual(hashlib.md5(f.read()).hexdigest(), want)
        # A drawn frame's bytes under another name are its BGRA rows, top
        # first, as `frames --raw` writes them.
        prores = os.path.join(FIXTURES, "prores_4444_alpha.mov")
        rows = os.path.join(WORK, "frame2.bgra")
        self.assertEqual(tool("frame", prores, "--frame", "2", "--format", "bgra", "-o", rows).returncode, 0)
        every = os.path.join(WORK, "all.bgra")
        self.assertEqual(tool("frames", prores, "--format", "bgra", "--raw", every).returncode, 0)
        size = 320 * 240 * 4
        with open(rows, "rb") as f, open(every, "rb") as g:
            self.assertEqual(f.read(), g.read()[2 * size:3 * size])

    def test_standard_output_gets_the_picture_and_nothing_else(self):
        path = os.path.join(FIXTURES, "dv_pal.mov")
        png = os.path.join(WORK, "pal.png")
        self.assertEqual(tool("frame", path, "--frame", "4", "-o", png).returncode, 0)
        run = tool("frame", path, "--frame", "4", "-o", "-", text=False)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(png, "rb") as f:
            self.assertEqual(run.stdout, f.read())
        self.assertIn(b"standard output: dvp2 720x576 as PNG", run.stderr)
        self.assertFalse(os.path.exists(os.path.join(WORK, "-")))
        run = tool("frame", path, "--frame", "4", "--raw", "-o", "-", text=False)
        self.assertEqual(hashlib.md5(run.stdout).hexdigest(), stored_packet_md5(path, 4))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]])
