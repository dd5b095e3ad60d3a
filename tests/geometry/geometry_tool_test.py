#!/usr/bin/env python3
"""A track that draws nothing never changes the picture.

Movies written by libquicktime (make-lqt-movie, built with the tests) carry
the timecode track libquicktime attaches to every video track, whose box is
as wide as the picture and 20 rows high, placed below it. From them come
copies where another kind of track that draws nothing has a box larger than
the picture or placed elsewhere: the sound track, a data ('meta') track, a
disabled text track. For every one, through the reelwick tool:

- the described size is ffprobe's width and height;
- a stored codec ('2vuy', DV) still offers its own format first, lists its
  frame table, and every frame hashes as ffmpeg's `-c copy -f framemd5`
  hashes the stored packet;
- every frame drawn as "bgra" is within 40 dB PSNR of ffmpeg's decode, at
  that size, frame count equal.

And the contrast: an enabled text track does draw, so its box joins the
picture's (the size is the union of the two boxes).
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from framemd5 import peer_packet_hashes  # noqa: E402  (found through the path above)

TOOL = os.environ["REELWICK_TOOL"]
PSNR = os.environ["REELWICK_FRAME_PSNR"]
MAKER = os.environ["REELWICK_LQT_MOVIE"]
WORK = tempfile.TemporaryDirectory(prefix="geometry-tool-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK.name, "prefs"))
os.makedirs(ENV["REELWICK_PREF_DIR"])
failures = []
STORED = {"2vuy", "dvcp", "dvc "}


def check(name, what, ok, detail=""):
    if not ok:
        failures.append(f"{name}: {what}: {detail}")
    return ok


def tool(*args):
    run = subprocess.run([TOOL, *args], capture_output=True, text=True, env=ENV)
    if run.returncode != 0:
        raise RuntimeError(f"reelwick {' '.join(args)}: exit {run.returncode}: {run.stderr.strip()}")
    return run.stdout


# Boxes of a QuickTime file.

def boxes(data, start, end):
    at = start
    while at + 8 <= end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[at + 8:at + 16])[0]
            header = 16
        elif size == 0:
            size = end - at
        if size < header or at + size > end:
            return
        yield kind.decode("latin-1"), at, at + header, at + size
        at += size


def child(data, start, end, kind):
    return next(((s, p, e) for k, s, p, e in boxes(data, start, end) if k == kind), None)


class Tracks:
    """Where each track's header and handler type lie in a movie."""

    def __init__(self, data):
        _, payload, end = child(data, 0, len(data), "moov")
        self.tracks = []
        for kind, _, tpayload, tend in boxes(data, payload, end):
            if kind != "trak":
                continue
            _, tkhd, _ = child(data, tpayload, tend, "tkhd")
            _, mdia, mend = child(data, tpayload, tend, "mdia")
            _, hdlr, _ = child(data, mdia, mend, "hdlr")
            handler = data[hdlr + 8:hdlr + 12].decode("latin-1")
            self.tracks.append({"tkhd": tkhd, "handler_at": hdlr + 8, "handler": handler, "trak": (tpayload, tend)})

    def video_extensions(self, data):
        """The boxes after the first video description's fixed fields."""
        track = self.find("vide")
        for kind, _, payload, end in self.walk(data, track["trak"], ("mdia", "minf", "stbl", "stsd")):
            entry = payload + 8  # version, flags and the entry count
            size = struct.unpack(">I", data[entry:entry + 4])[0]
            return {k: bytes(data[p:e]) for k, _, p, e in boxes(data, entry + 8 + 78, entry + size)}
        return {}

    @staticmethod
    def walk(data, within, path):
        start, end = within
        for name in path:
            found = child(data, start, end, name)
            if found is None:
                return
            _, start, end = found
        yield path[-1], None, start, end

    def find(self, handler):
        return next(t for t in self.tracks if t["handler"] == handler)


def place(data, track, width, height, left, top):
    """Gives a track header a box of width x height at (left, top)."""
    at = track["tkhd"]
    matrix = at + (52 if data[at] == 1 else 40)  # after the times, id, duration, layer, group and volume
    struct.pack_into(">ii", data, matrix + 24, left << 16, top << 16)
    struct.pack_into(">II", data, matrix + 36, width << 16, height << 16)


def enable(data, track, on):
    at = track["tkhd"]
    data[at + 3] = (data[at + 3] | 1) if on else (data[at + 3] & ~1)


def rename(data, track, handler):
    data[track["handler_at"]:track["handler_at"] + 4] = handler.encode("latin-1")
    track["handler"] = handler


def make(name, codec, width, height, frames, *extra):
    path = os.path.join(WORK.name, name + ".mov")
    subprocess.run([MAKER, path, codec, str(width), str(height), str(frames), *extra], check=True)
    return path


def variant(source, name, edit):
    data = bytearray(open(source, "rb").read())
    edit(data, Tracks(data))
    path = os.path.join(WORK.name, name + ".mov")
    with open(path, "wb") as f:
        f.write(data)
    return path


def video_stream(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_streams", "-of", "json", path],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)["streams"][0]


def hashes(lines):
    out = []
    for line in lines.splitlines():
        if line.startswith("#"):
            continue
        parts = [p.strip() for p in line.split(",")]
        out.append((int(parts[4]), parts[5]))
    return out


def colour_of(path, stream, codec):
    """The matrix, range and gamma change the engine draws with (as the
    frames test works them out): what the file states, else BT.601 at
    these sizes, video range; the default gamma rules manage '2vuy' and DV,
    whose movies without 'gama' or 'colr' are taken to be at gamma 2.5."""
    matrix = {"bt709": "bt709", "bt470bg": "bt470", "smpte170m": "smpte170m"}.get(stream.get("color_space"), "bt601")
    full = stream.get("color_range") == "pc" or stream.get("pix_fmt", "").startswith("yuvj")
    data = open(path, "rb").read()
    extensions = Tracks(data).video_extensions(data)
    exponent = 1.0
    if codec in STORED and "gama" not in extensions and "colr" not in extensions:
        exponent = 2.2 / 2.5
    return matrix, "full" if full else "tv", exponent


def drawn_psnr(path, width, height, colour):
    matrix, rng, exponent = colour
    ours = os.path.join(WORK.name, "ours.raw")
    peer = os.path.join(WORK.name, "peer.raw")
    tool("frames", path, "--format", "bgra", "--raw", ours)
    chain = f"scale=w={width}:h={height}:in_color_matrix={matrix}:in_range={rng}:out_range=full,format=argb"
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", path, "-map", "0:v:0",
                    "-fps_mode", "passthrough", "-vf", chain, "-f", "rawvideo", peer], check=True)
    run = subprocess.run([PSNR, ours, peer, str(width), str(height), "bgra", "argb", repr(exponent)],
                         capture_output=True, text=True, check=True)
    worst, counts = None, None
    for line in run.stdout.splitlines():
        if line.startswith("frames"):
            counts = tuple(int(x) for x in line.split()[1:])
        else:
            colour = float(line.split()[1])
            worst = colour if worst is None else min(worst, colour)
    return worst, counts


def check_picture(name, path, expected_size=None):
    """The size against ffprobe's (or `expected_size`), stored frames byte for
    byte, drawn frames against ffmpeg's decode."""
    described = json.loads(tool("info", path, "--record", "--json"))
    stream = video_stream(path)
    size = (described.get("width"), described.get("height"))
    peer_size = expected_size or (stream["width"], stream["height"])
    check(name, "described size", size == peer_size, f"{size} against {peer_size}")
    if expected_size:
        return
    codec = described.get("codec")
    formats = [line.split(": ")[1] for line in tool("pixelformats", path).splitlines()]
    if codec in STORED:
        check(name, "stored format offered first", formats and formats[0] not in ("bgra", "Bgra"), formats)
        check(name, "frame table listed", described.get("frameTable") == 1, described)
        ours = hashes(tool("frames", path))
        peer = peer_packet_hashes(path)
        check(name, "stored frame count", len(ours) == len(peer) > 0, f"{len(ours)} against {len(peer)}")
        check(name, "stored frames", ours == peer, f"{ours[:2]} against {peer[:2]}")
    worst, counts = drawn_psnr(path, size[0], size[1], colour_of(path, stream, codec))
    check(name, "drawn frame count", counts is not None and counts[0] == counts[1] > 0, counts)
    check(name, "drawn frames >= 40 dB", worst is not None and worst >= 40, f"worst {worst}")
    print(f"{name}: {codec} {size[0]}x{size[1]}, offers {' '.join(formats)}, drawn worst {worst:.1f} dB")


def main():
    yuv = make("lqt_2vuy", "2vuy", 320, 240, 8, "sound")
    jpeg = make("lqt_jpeg", "jpeg", 320, 240, 8)
    pal = make("lqt_dv_pal", "dv_pal", 720, 576, 4, "sound")
    ntsc = make("lqt_dv_ntsc", "dv", 720, 480, 4)

    cases = [
        # (name, source, edit of the copy)
        ("timecode strip below", yuv, None),
        ("timecode strip below, drawn codec", jpeg, None),
        ("timecode strip below, DV PAL", pal, None),
        ("timecode strip below, DV NTSC", ntsc, None),
        ("timecode larger, above and left", yuv,
         lambda d, t: place(d, t.find("tmcd"), 400, 300, -40, -60)),
        ("sound with a box larger than the picture", yuv,
         lambda d, t: place(d, t.find("soun"), 640, 480, 0, 0)),
        ("sound placed right of the picture", pal,
         lambda d, t: place(d, t.find("soun"), 720, 576, 720, 0)),
        ("data track with a box of its own", yuv,
         lambda d, t: (rename(d, t.find("tmcd"), "meta"), place(d, t.find("meta"), 320, 300, 0, 240))),
        ("disabled text track larger than the picture", jpeg,
         lambda d, t: (rename(d, t.find("tmcd"), "text"), enable(d, t.find("text"), False),
                       place(d, t.find("text"), 500, 400, -20, -20))),
        ("disabled text track below a DV picture", ntsc,
         lambda d, t: (rename(d, t.find("tmcd"), "text"), enable(d, t.find("text"), False))),
    ]
    for name, source, edit in cases:
        try:
            path = source if edit is None else variant(source, name.replace(" ", "_").replace(",", ""), edit)
            check_picture(name, path)
        except Exception as error:  # a failing tool fails this case, not the run
            failures.append(f"{name}: {error}")

    # The contrast: text that is on draws, so its box counts.
    try:
        path = variant(yuv, "enabled_text", lambda d, t: rename(d, t.find("tmcd"), "text"))
        check_picture("enabled text track below", path, expected_size=(320, 260))
    except Exception as error:
        failures.append(f"enabled text track below: {error}")

    for failure in failures:
        print(failure)
    print(f"{len(cases) + 1} cases, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
