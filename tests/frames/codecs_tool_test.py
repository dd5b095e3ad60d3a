#!/usr/bin/env python3
"""Every video codec code the engine decodes, on a small file made here.

One table: each row names the code a writer puts in the sample description
and how the ffmpeg command makes a file with it (its own encoder for that
code, or the code patched into a file whose bitstream is right for it). For
every row the file is

- described: result 0 and the row's code as the codec (no "no decoder");
- offered: "Bgra" then "bgra" exactly when ffmpeg decodes the stream to more
  than 8 bits a component, else "bgra" alone;
- drawn: every frame as "bgra" within 40 dB PSNR of ffmpeg's decode of the
  same file, frame count equal, alpha kept where the codec carries it;
- deep where it is deep: every frame as "Bgra" is 16-bit (the header says
  Bgra, 8 bytes a pixel) and closer to ffmpeg's 16-bit decode than the
  8-bit frames are; where it is not, a request for "Bgra" is answered with
  8-bit frames that say so ("bgra" in the header, 4 bytes a pixel).

Also: the codec list names every code of the table, qt.listdeep holds a
rule for every deep one, and a deep colour rule file row can take the deep
path away from a code again. The DV family's codes, which the host takes
as stored, are checked on the fixtures (frames_tool_test.py); 'mjpb',
'SVQ3', 'dv1n' and 'dv1p' have no encoder or no reader in ffmpeg to make
or check a file with.
"""
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

TOOL = os.environ["REELWICK_TOOL"]
PSNR = os.environ["REELWICK_FRAME_PSNR"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
WORK = tempfile.TemporaryDirectory(prefix="codecs-tool-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK.name, "prefs", "Reelwick"))
os.makedirs(ENV["REELWICK_PREF_DIR"])
SOURCE = "testsrc2=rate=25"
# The codecs the host takes as stored, and the format each is offered in
# (up to 576 lines, then above).
NATIVE = {"2vuy": ("uyvy", "uyv7"), "v210": ("v210", "v211")}
# The codecs whose gamma the default rules manage on this platform: the
# engine draws them at the movie's gamma (2.5 without a 'gama' or 'colr').
GAMMA_TAGGED = {"2vuy", "v210"}


class Row:
    """One code: `make` is either encoder arguments (a list) or the name of
    another row whose file gets this row's code patched in."""

    def __init__(self, code, make, size="64x48", frames=3, container="mov", pix_fmt=None, extra_input=None,
                 depth=None, table_id=None, tag_read=False, extra_output=None):
        self.code = code
        # The decoder reads the code itself (MPEG-4 Visual and JPEG take
        # their writers' known faults from it), so a copy under this code is
        # checked in full, not against the file it copies.
        self.tag_read = tag_read
        # Patched into the description: its depth and colour table id.
        self.depth = depth
        self.table_id = table_id
        self.make = make
        self.size = size
        self.frames = frames
        self.container = container
        self.pix_fmt = pix_fmt
        self.extra_input = extra_input or []
        self.extra_output = extra_output or []
        self.name = None  # set below: the code, with a suffix where it appears twice

    def __repr__(self):
        return self.name


def enc(code, codec, *args, **kw):
    return Row(code, ["-c:v", codec, *args], **kw)


def raw(code, pix_fmt, **kw):
    return Row(code, ["-c:v", "rawvideo"], pix_fmt=pix_fmt, **kw)


def retag(code, base, **kw):
    return Row(code, base, **kw)


x264 = ["-preset", "ultrafast", "-bf", "0"]
ROWS = [
    # Uncompressed Y'CbCr and RGB.
    raw("2vuy", "uyvy422"),
    enc("v210", "v210", pix_fmt="yuv422p10le"),
    raw("yuv2", "yuyv422"),
    raw("yuvs", "yuyv422"),
    raw("bxyv", "uyvy422"),
    raw("DVOO", "yuyv422"),
    enc("v308", "v308", pix_fmt="yuv444p"),
    enc("v408", "v408", pix_fmt="yuva444p"),
    enc("v410", "v410", pix_fmt="yuv444p10le"),
    enc("bxy2", "v210", pix_fmt="yuv422p10le"),
    enc("yuv4", "yuv4", pix_fmt="yuv420p"),
    raw("yv12", "yuv420p"),
    raw("R420", "yuv420p"),
    raw("R411", "yuv411p"),
    enc("Y41P", "y41p", pix_fmt="yuv411p"),
    enc("AVUI", "avui", "-strict", "-2", size="720x486", frames=2, pix_fmt="uyvy422"),
    enc("r210", "r210", pix_fmt="gbrp10le"),
    enc("R10k", "r10k", pix_fmt="gbrp10le"),
    retag("R10g", "R10k", tag_read=True),
    raw("b48r", "rgb48be"),
    raw("b64a", "rgba64be"),
    raw("b16g", "gray16be"),
    raw("BGRA", "bgra"),
    raw("RGBA", "rgba"),
    raw("ABGR", "abgr"),
    raw("24BG", "bgr24"),
    raw("bxbg", "bgr24"),
    raw("bxrg", "rgb24"),
    raw("L555", "rgb555le"),
    raw("L565", "rgb565le"),
    raw("B565", "rgb565be"),
    enc("AVrp", "avrp", pix_fmt="gbrp10le"),
    enc("SUDS", "avrp", pix_fmt="gbrp10le"),
    # ProRes, every profile.
    enc("apco", "prores_ks", "-profile:v", "0", pix_fmt="yuv422p10le"),
    enc("apcs", "prores_ks", "-profile:v", "1", pix_fmt="yuv422p10le"),
    enc("apcn", "prores_ks", "-profile:v", "2", pix_fmt="yuv422p10le"),
    enc("apch", "prores_ks", "-profile:v", "3", pix_fmt="yuv422p10le"),
    enc("ap4h", "prores_ks", "-profile:v", "4", pix_fmt="yuva444p10le"),
    enc("ap4x", "prores_ks", "-profile:v", "5", pix_fmt="yuv444p10le"),
    # DNxHD at one of its fixed sizes and rates, 8 and 10 bits; DNxHR at any
    # size from 256x120, 8-bit LB and 10-bit HQX and 444.
    enc("AVdn", "dnxhd", "-b:v", "90M", size="1280x720", frames=2, pix_fmt="yuv422p", extra_input=["-r", "50"]),
    enc("AVdn", "dnxhd", "-b:v", "90M", size="1280x720", frames=2, pix_fmt="yuv422p10le", extra_input=["-r", "50"]),
    enc("AVdh", "dnxhd", "-profile:v", "dnxhr_lb", size="256x120", pix_fmt="yuv422p"),
    # Full range, as Avid's 'ACLR' box says.
    enc("AVdh", "dnxhd", "-profile:v", "dnxhr_sq", "-color_range", "pc", size="256x120", pix_fmt="yuv422p"),
    enc("AVdh", "dnxhd", "-profile:v", "dnxhr_hqx", size="256x120", pix_fmt="yuv422p10le"),
    enc("AVdh", "dnxhd", "-profile:v", "dnxhr_444", size="256x120", pix_fmt="yuv444p10le"),
    # H.264: 8 bits stays 8; High 10 4:2:0, 4:2:2 and 4:4:4 are deep.
    enc("avc1", "libx264", *x264, pix_fmt="yuv420p"),
    enc("avc1", "libx264", *x264, pix_fmt="yuv420p10le"),
    enc("avc1", "libx264", *x264, pix_fmt="yuv422p10le"),
    enc("avc1", "libx264", *x264, pix_fmt="yuv444p10le"),
    enc("avc3", "libx264", *x264, pix_fmt="yuv420p10le"),
    retag("avc2", "avc1-2"),
    retag("avc4", "avc1"),
    retag("xalg", "avc1-3"),
    retag("avlg", "avc1-3"),
    # AVC-Intra as x264 writes its classes: no configuration box, the
    # parameter sets in every sample.
    enc("ai12", "libx264", "-avcintra-class", "100", size="1920x1080", frames=1, pix_fmt="yuv422p10le"),
    enc("ai52", "libx264", "-avcintra-class", "50", size="1440x1080", frames=1, pix_fmt="yuv420p10le"),
    retag("ai1p", "ai12"), retag("ai1q", "ai12"), retag("ai13", "ai12"), retag("ai15", "ai12"),
    retag("ai16", "ai12"), retag("AVin", "ai12"), retag("aivx", "ai12"),
    retag("ai5p", "ai52"), retag("ai5q", "ai52"), retag("ai53", "ai52"), retag("ai55", "ai52"),
    retag("ai56", "ai52"),
    # HEVC, VP9 and AV1 in MPEG-4 files.
    enc("hvc1", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=error", pix_fmt="yuv420p",
        size="64x64"),
    enc("hvc1", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=error", pix_fmt="yuv420p10le",
        size="64x64"),
    enc("hev1", "libx265", "-tag:v", "hev1", "-x265-params", "log-level=error", pix_fmt="yuv422p10le",
        size="64x64"),
    enc("vp09", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", pix_fmt="yuv420p", container="mp4"),
    enc("vp09", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", pix_fmt="yuv420p10le", container="mp4"),
    enc("av01", "libaom-av1", "-cpu-used", "8", "-usage", "realtime", pix_fmt="yuv420p", container="mp4"),
    enc("av01", "libaom-av1", "-cpu-used", "8", "-usage", "realtime", pix_fmt="yuv420p10le", container="mp4"),
    # MPEG-2, 4:2:0 and 4:2:2, under every code cameras and editors give it.
    enc("m2v1", "mpeg2video", pix_fmt="yuv420p"),
    enc("m2v1", "mpeg2video", pix_fmt="yuv422p"),
    *[retag(code, "m2v1-2") for code in
      ("xd51", "xd54", "xd55", "xd59", "xd5a", "xd5b", "xd5c", "xd5d", "xd5e", "xd5f", "xdh2",
       "mx5n", "mx5p", "mx4n", "mx4p", "mx3n", "mx3p", "AVmp")],
    *[retag(code, "m2v1") for code in
      ("mp2v", "hdv1", "hdv2", "hdv3", "hdv4", "hdv5", "hdv6", "hdv7", "hdv8", "hdv9", "hdva",
       "xdv1", "xdv2", "xdv3", "xdv4", "xdv5", "xdv6", "xdv7", "xdv8", "xdv9", "xdva", "xdvb", "xdvc",
       "xdvd", "xdve", "xdvf", "xdhd")],
    enc("m1v ", "mpeg1video", pix_fmt="yuv420p"),
    retag("m1v1", "m1v "), retag("mp1v", "m1v "),
    # DV under its other codes, from the fixtures' DV.
    retag("dvh2", "fixture:dvcprohd_1080i50.mov"), retag("dvh3", "fixture:dvcprohd_1080i60.mov"),
    retag("dvh4", "fixture:dvcprohd_1080i60.mov"), retag("AVd1", "fixture:dvcprohd_1080i50.mov"),
    retag("AVdv", "fixture:dv_ntsc.mov"), retag("dvl ", "fixture:dv_ntsc.mov"),
    retag("dvlp", "fixture:dv_pal.mov"),
    # MPEG-4 Visual, H.263 and Sorenson under their codes.
    enc("mp4v", "mpeg4", pix_fmt="yuv420p"),
    retag("DIVX", "mp4v", tag_read=True), retag("XVID", "mp4v", tag_read=True), retag("3IV2", "mp4v", tag_read=True),
    enc("3IVD", "msmpeg4", "-tag:v", "3IVD", pix_fmt="yuv420p"),
    enc("h263", "h263", size="128x96", pix_fmt="yuv420p"),
    retag("H263", "h263"), retag("s263", "h263"),
    enc("SVQ1", "svq1", pix_fmt="yuv410p"),
    retag("svq1", "SVQ1"), retag("svqi", "SVQ1"),
    enc("cvid", "cinepak", pix_fmt="rgb24"),
    # JPEG under its codes.
    enc("jpeg", "mjpeg", "-tag:v", "jpeg", pix_fmt="yuvj420p"),
    retag("mjpa", "jpeg", tag_read=True), retag("AVDJ", "jpeg", tag_read=True), retag("AVRn", "jpeg", tag_read=True),
    retag("dmb1", "jpeg", tag_read=True),
    # The graphics codecs and the still-image ones.
    enc("rle ", "qtrle", pix_fmt="rgb24"),
    enc("rpza", "rpza", pix_fmt="rgb555be"),
    enc("smc ", "smc", pix_fmt="pal8"),
    enc("png ", "png", pix_fmt="rgba"),
    # Palettized pictures: the colour table in the description, the system
    # palette its id names, and the grey ramp of a grey depth.
    # Its pixels are twice as wide as high, so a description read wrongly
    # after the colour table loses the pixel aspect.
    raw("raw ", "pal8", extra_output=["-vf", "setsar=2/1"]),
    retag("raw ", "raw ", table_id=0xFFFF),
    retag("raw ", "raw ", depth=40, table_id=0xFFFF),
    # Fewer bits a pixel: the system palettes of 1, 2 and 4 bits and the
    # grey ramps of 2 and 4 (a grey 1-bit picture keeps black and white).
    retag("raw ", "raw ", depth=1, table_id=0xFFFF),
    retag("raw ", "raw ", depth=2, table_id=0xFFFF),
    retag("raw ", "raw ", depth=4, table_id=0xFFFF),
    retag("raw ", "raw ", depth=33, table_id=0xFFFF),
    retag("raw ", "raw ", depth=34, table_id=0xFFFF),
    retag("raw ", "raw ", depth=36, table_id=0xFFFF),
    retag("smc ", "smc ", table_id=0xFFFF),
    enc("mjp2", "jpeg2000", pix_fmt="yuv420p"),
    enc("tiff", "tiff", pix_fmt="rgb24"),
    enc("tga ", "targa", pix_fmt="bgra"),
    enc("sgi ", "sgi", pix_fmt="rgb24"),
    enc("gif ", "gif", pix_fmt="pal8"),
    # Hap as VJ tools write it.
    enc("Hap1", "hap", "-format", "hap", pix_fmt="rgb0"),
    enc("Hap5", "hap", "-format", "hap_alpha", pix_fmt="rgba"),
    enc("HapY", "hap", "-format", "hap_q", pix_fmt="rgb0"),
]

seen = {}
for row in ROWS:
    seen[row.code] = seen.get(row.code, 0) + 1
    row.name = row.code if seen[row.code] == 1 else f"{row.code}-{seen[row.code]}"
BY_NAME = {row.name: row for row in ROWS}

failures = []


def check(name, what, ok, detail=""):
    if not ok:
        failures.append(f"{name}: {what}: {detail}")
    return ok


def run(args, **kw):
    return subprocess.run(args, capture_output=True, env=ENV, **kw)


def tool(*args, check_exit=True, text=True):
    done = run([TOOL, *args], text=text)
    if check_exit and done.returncode != 0:
        raise RuntimeError(f"reelwick {' '.join(args)}: exit {done.returncode}: {done.stderr}")
    return done


def ffmpeg(*args):
    done = run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", *args], text=True)
    if done.returncode != 0:
        raise RuntimeError(f"ffmpeg {' '.join(args)}: {done.stderr.strip()[-400:]}")


def path_of(row):
    suffix = re.sub(r"[^A-Za-z0-9]", "_", row.name)
    return os.path.join(WORK.name, f"{suffix}.{row.container}")


def boxes(data, start, end):
    at = start
    while at + 8 <= end:
        size = int.from_bytes(data[at:at + 4], "big")
        kind = data[at + 4:at + 8]
        header = 8
        if size == 1:
            size = int.from_bytes(data[at + 8:at + 16], "big")
            header = 16
        elif size == 0:
            size = end - at
        if size < header or at + size > end:
            return
        yield kind, at + header, at + size
        at += size


def sample_entry(data):
    """Where the first video sample description lies: (start, end)."""
    def find(start, end):
        for kind, s, e in boxes(data, start, end):
            if kind in (b"moov", b"trak", b"mdia", b"minf", b"stbl"):
                found = find(s, e)
                if found is not None:
                    return found
            if kind == b"stsd":
                size = int.from_bytes(data[s + 8:s + 12], "big")
                return s + 8, s + 8 + size
        return None

    for kind, s, e in boxes(data, 0, len(data)):
        if kind == b"moov":
            return find(s, e)
    return None


def extensions(path):
    """The extension boxes of the first video description, for the codecs
    whose gamma the rules manage (none of them has a colour table before its
    extensions)."""
    data = open(path, "rb").read()
    entry = sample_entry(data)
    if entry is None:
        return {}
    return {k.decode("latin-1"): data[s:e] for k, s, e in boxes(data, entry[0] + 86, entry[1])}


def make(row):
    out = path_of(row)
    if isinstance(row.make, str) and row.make.startswith("fixture:"):
        # The fixture's first two frames, copied as they are stored.
        ffmpeg("-i", os.path.join(FIXTURES, row.make[8:]), "-map", "0:v:0", "-c", "copy", "-frames:v", "2",
               "-fflags", "+bitexact", out)
        data = bytearray(open(out, "rb").read())
    elif isinstance(row.make, str):
        data = bytearray(open(path_of(BY_NAME[row.make]), "rb").read())
    else:
        # The file made with the encoder's own choice of code, which the
        # patch below replaces where the writer's code differs.
        args = [*row.extra_input, "-filter_threads", "1", "-f", "lavfi", "-i", f"{SOURCE}:size={row.size}",
                "-frames:v", str(row.frames),
                "-fflags", "+bitexact", "-flags:v", "+bitexact", "-map_metadata", "-1", "-threads", "1"]
        if row.pix_fmt:
            args += ["-pix_fmt", row.pix_fmt]
        ffmpeg(*args, *row.extra_output, *row.make, out)
        data = bytearray(open(out, "rb").read())
    entry = sample_entry(data)
    if entry is None:
        raise RuntimeError(f"{row.name}: no video sample description")
    data[entry[0] + 4:entry[0] + 8] = row.code.encode("latin-1")
    if row.depth is not None:
        data[entry[0] + 82:entry[0] + 84] = row.depth.to_bytes(2, "big")
    if row.table_id is not None:
        data[entry[0] + 84:entry[0] + 86] = row.table_id.to_bytes(2, "big")
    with open(out, "wb") as f:
        f.write(data)
    return out


def probe(path):
    done = run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_streams", "-of", "json", path], text=True)
    streams = json.loads(done.stdout or "{}").get("streams", [])
    return streams[0] if streams else None


PIX_FMT_BITS = {}


def pix_fmt_bits(name):
    """The most bits a component of an ffmpeg pixel format carries."""
    if not PIX_FMT_BITS:
        listing = run(["ffmpeg", "-hide_banner", "-pix_fmts"], text=True).stdout
        for line in listing.splitlines():
            parts = line.split()
            if len(parts) == 5 and re.fullmatch(r"[\d-]+", parts[4]):
                PIX_FMT_BITS[parts[1]] = max(int(b) for b in parts[4].split("-"))
            elif len(parts) == 4 and parts[3].isdigit():
                PIX_FMT_BITS[parts[1]] = int(parts[3]) // max(int(parts[2]), 1)
    return PIX_FMT_BITS.get(name, 8)


def colour_of(stream):
    """The matrix and range the engine converts with: what the file or
    stream states, else BT.601 up to 576 lines and BT.709 above, video
    range; JPEG's full-range formats stay full."""
    matrix = stream.get("color_space")
    if matrix in (None, "unknown", "reserved"):
        matrix = "bt709" if int(stream["height"]) > 576 else "bt601"
    matrix = {"smpte170m": "smpte170m", "bt470bg": "bt470", "bt709": "bt709", "bt601": "bt601",
              "bt2020nc": "bt2020", "smpte240m": "smpte240m"}.get(matrix, "bt601")
    full = stream.get("color_range") == "pc" or stream.get("pix_fmt", "").startswith("yuvj")
    return matrix, "full" if full else "tv"


def gamma_exponent(code, path):
    """How the plug-in and the engine change the picture's gamma: the
    exponent applied to ffmpeg's decoded values (1 for none)."""
    if code not in GAMMA_TAGGED:
        return 1.0
    found = extensions(path)
    gama = found.get("gama")
    source = int.from_bytes(gama[:4], "big") / 65536 if gama and len(gama) >= 4 else None
    movie = source if source is not None else (0 if "colr" in found else 2.5)
    return (source or 2.2) / movie if movie else 1.0


def peer_decode(path, out, width, height, stream, pix_fmt):
    matrix, rng = colour_of(stream)
    chain = f"scale=w={width}:h={height}:in_color_matrix={matrix}:in_range={rng}:out_range=full,format={pix_fmt}"
    # One thread: on a machine of many cores starting and stopping ffmpeg's
    # threads costs more than these small pictures do.
    ffmpeg("-threads", "1", "-filter_threads", "1", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough",
           "-vf", chain, "-threads", "1", "-f", "rawvideo", out)


def psnr(ours, peer, width, height, our_layout, peer_layout, exponent=1.0):
    done = subprocess.run([PSNR, ours, peer, str(width), str(height), our_layout, peer_layout, repr(exponent)],
                          capture_output=True, text=True, check=True)
    frames, counts = [], None
    for line in done.stdout.splitlines():
        if line.startswith("frames"):
            counts = tuple(int(x) for x in line.split()[1:])
        else:
            index, colour, alpha = line.split()
            frames.append((int(index), float(colour), float(alpha)))
    return frames, counts


def header_and_sizes(text):
    header = re.search(r"^#pixel_format 0: (\S+)$", text, re.M)
    sizes = [int(line.split(",")[4]) for line in text.splitlines() if line and not line.startswith("#")]
    return (header.group(1) if header else None), sizes


def is_copy(row):
    """A row whose file is another row's with only the code changed: the
    same bitstream, so the same pictures."""
    return isinstance(row.make, str) and not row.make.startswith("fixture:") and row.depth is None and \
        row.table_id is None and not row.tag_read


def described_and_read(row, path, described):
    stream = probe(path)
    if not check(row.name, "ffmpeg reads the file",
                 stream is not None and stream.get("codec_tag_string") == row.code,
                 stream and stream.get("codec_tag_string")):
        return None
    check(row.name, "described", described.get("result") == 0 and described.get("codec") == row.code, described)
    return stream if described.get("result") == 0 else None


def check_row(row, path, described, offered):
    """Every check on a file of its own; answers what a copy of it under
    another code must match."""
    name = row.name
    stream = described_and_read(row, path, described)
    if stream is None:
        return None
    width, height = described["width"], described["height"]
    deep = pix_fmt_bits(stream.get("pix_fmt", "")) > 8
    sar = stream.get("sample_aspect_ratio", "1:1")
    if sar not in ("1:1", "0:1"):
        num, den = (int(x) for x in sar.split(":"))
        ours = (described.get("pixelAspectNum", 1), described.get("pixelAspectDen", 1))
        check(name, "pixel aspect", ours[0] * den == ours[1] * num, f"{ours} for {sar}")
    if row.code in NATIVE:
        want = [NATIVE[row.code][0 if height <= 576 else 1]]
    else:
        want = ["Bgra", "bgra"] if deep else ["bgra"]
    check(name, "offered formats", offered == want, f"{offered} for {stream.get('pix_fmt')}")
    exponent = gamma_exponent(row.code, path)

    work = os.path.join(WORK.name, re.sub(r"[^A-Za-z0-9]", "_", name))
    ours8, peer8 = work + ".ours8", work + ".peer8"
    tool("frames", path, "--format", "bgra", "--raw", ours8)
    peer_decode(path, peer8, width, height, stream, "argb")
    frames, counts = psnr(ours8, peer8, width, height, "bgra", "argb", exponent)
    check(name, "frame count", counts and counts[0] == counts[1] > 0, counts)
    worst = min((p for _, p, _ in frames), default=0)
    check(name, "bgra PSNR >= 40 dB", worst >= 40, f"worst {worst:.2f} dB ({stream.get('pix_fmt')})")
    alpha = min((a for _, _, a in frames), default=0)
    if re.match(r"(yuva|rgba|argb|bgra|abgr|ya|gbrap)", stream.get("pix_fmt", "")) and row.code != "Hap1":
        check(name, "alpha kept", alpha >= 40, f"worst {alpha:.2f} dB")
    else:
        check(name, "opaque", alpha >= 99, f"alpha PSNR {alpha:.2f}")

    # Asked for 16 bits: the header tells what the frames are.
    asked16 = tool("frames", path, "--format", "Bgra").stdout
    header, sizes = header_and_sizes(asked16)
    bytes_per_pixel = 8 if deep else 4
    check(name, "Bgra request header", header == ("Bgra" if deep else "bgra"), header)
    check(name, "Bgra request frame sizes", sizes == [width * height * bytes_per_pixel] * counts[0], sizes[:3])
    line = f"{name}: {stream.get('codec_name')} {stream.get('pix_fmt')} {width}x{height}, {len(frames)} frames, " \
           f"worst {worst:.1f} dB, offers {' '.join(offered)}"
    if deep:
        ours16, peer16 = work + ".ours16", work + ".peer16"
        tool("frames", path, "--format", "Bgra", "--raw", ours16)
        peer_decode(path, peer16, width, height, stream, "bgra64le")
        d = [p for _, p, _ in psnr(ours16, peer16, width, height, "Bgra", "bgra64", exponent)[0]]
        s = [p for _, p, _ in psnr(ours8, peer16, width, height, "bgra", "bgra64", exponent)[0]]
        d, s = sum(d) / max(len(d), 1), sum(s) / max(len(s), 1)
        check(name, "Bgra closer to the 16-bit decode than bgra", d > s + 3, f"Bgra {d:.2f} dB, bgra {s:.2f} dB")
        line += f"; 16-bit {d:.1f} dB against 8-bit {s:.1f} dB of ffmpeg's 16-bit decode"
    print(line)
    return {"stream": stream, "offered": offered, "asked16": frame_lines(asked16), "peer8": open(peer8, "rb").read()}


def frame_lines(text):
    """The header's format and each frame's size and hash."""
    header, _ = header_and_sizes(text)
    return header, [tuple(p.strip() for p in line.split(",")[4:6]) for line in text.splitlines()
                    if line and not line.startswith("#")]


def check_copy(row, path, described, offered, base):
    """A copy of another row's file under this row's code: described and
    offered alike, and ffmpeg's pictures and ours the same as the other's,
    frame for frame."""
    name = row.name
    stream = described_and_read(row, path, described)
    if stream is None:
        return
    if not check(name, "the file it copies was checked", base is not None, row.make):
        return
    for key in ("codec_name", "pix_fmt", "width", "height"):
        check(name, f"ffmpeg's {key} as for {row.make}", stream.get(key) == base["stream"].get(key),
              f"{stream.get(key)} vs {base['stream'].get(key)}")
    check(name, f"offered as {row.make}", offered == base["offered"], f"{offered} vs {base['offered']}")
    asked16 = frame_lines(tool("frames", path, "--format", "Bgra").stdout)
    check(name, f"frames asked for as Bgra as those of {row.make}", asked16 == base["asked16"],
          f"{asked16[0]} {len(asked16[1])} frames vs {base['asked16'][0]} {len(base['asked16'][1])}")
    peer8 = os.path.join(WORK.name, re.sub(r"[^A-Za-z0-9]", "_", name) + ".peer8")
    peer_decode(path, peer8, described["width"], described["height"], stream, "argb")
    check(name, f"ffmpeg's pictures as those of {row.make}", open(peer8, "rb").read() == base["peer8"])
    print(f"{name}: as {row.make}, {len(asked16[1])} frames")


def json_lines(text):
    return [json.loads(line) for line in text.splitlines() if line.strip()]


def check_rule_file_takes_deep_away(path):
    """A deep colour rule file row that says 'notallowed' for the engine's
    H.264 decompressor leaves a 10-bit file with 8-bit frames only."""
    # A folder of its own: the rule files live two levels above it.
    prefs = os.path.join(WORK.name, "rules", "prefs", "Reelwick")
    os.makedirs(prefs, exist_ok=True)
    common = os.path.join(os.path.dirname(os.path.dirname(prefs)), "Common")
    # The default document first, then one row changed.
    env = dict(ENV, REELWICK_PREF_DIR=prefs)
    subprocess.run([TOOL, "console", "qt.listdeep"], capture_output=True, env=env, check=True)
    rules = os.path.join(common, "StratavueQTDepthRulesMk4.xml")
    text = open(rules, encoding="utf-8").read()
    row = ("\t<QTCodec codec='avc1' vendor='****' platform='windows' direction='decode' versionlow='0x0' "
           "versionhigh='*' status='notallowed' />\n")
    open(rules, "w", encoding="utf-8").write(text.replace("</StratavueQTDepthRules>", row + "</StratavueQTDepthRules>"))
    listing = subprocess.run([TOOL, "console", "qt.listdeep"], capture_output=True, text=True, env=env, check=True)
    check("rules", "qt.listdeep shows the row applied",
          re.search(r"Codec =avc1 +Vendor = appl +Platform = Windows +Direction = Decode .*Status = Not Allowed",
                    listing.stdout) is not None, listing.stdout[-600:])
    offered = subprocess.run([TOOL, "pixelformats", path], capture_output=True, text=True, env=env, check=True)
    check("rules", "no Bgra for a code the rules refuse", offered.stdout.split() == ["0:", "bgra"], offered.stdout)
    frames = subprocess.run([TOOL, "frames", path, "--format", "Bgra"], capture_output=True, text=True, env=env,
                            check=True)
    header, _ = header_and_sizes(frames.stdout)
    check("rules", "8-bit frames for a refused code", header == "bgra", header)


def main():
    for row in ROWS:
        if not isinstance(row.make, str) or row.make.startswith("fixture:"):
            continue
        if row.make not in BY_NAME:
            print(f"{row.name}: no row {row.make}", file=sys.stderr)
            return 1
    # Files whose bitstream others borrow first, then the rest.
    workers = min(4, os.cpu_count() or 2)
    made = {}

    def made_file(row):
        try:
            return make(row)
        except (RuntimeError, OSError) as error:
            failures.append(f"{row.name}: making the file: {error}")
            return None

    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        firsts = [row for row in ROWS if not isinstance(row.make, str) or row.make.startswith("fixture:")]
        for row, path in zip(firsts, pool.map(made_file, firsts)):
            made[row.name] = path
        seconds = [row for row in ROWS if row.name not in made]
        for row, path in zip(seconds, pool.map(made_file, seconds)):
            made[row.name] = path
    rows = [row for row in ROWS if made[row.name] is not None]
    paths = [made[row.name] for row in rows]
    # One start of the plug-in describes them all.
    described = json_lines(tool("info", *paths, "--record", "--json", check_exit=False).stdout)
    offered = json_lines(tool("pixelformats", *paths, "--json", check_exit=False).stdout)
    if len(described) != len(paths) or len(offered) != len(paths):
        print(f"info answered {len(described)}, pixelformats {len(offered)} of {len(paths)} files")
        return 1

    checked = {}

    def one(i):
        row = rows[i]
        try:
            formats = offered[i].get("formats", [])
            if is_copy(row):
                check_copy(row, paths[i], described[i], formats, checked.get(row.make))
            else:
                checked[row.name] = check_row(row, paths[i], described[i], formats)
        except (RuntimeError, subprocess.CalledProcessError) as error:
            failures.append(f"{row.name}: {error}")

    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        list(pool.map(one, [i for i, row in enumerate(rows) if not is_copy(row)]))
        list(pool.map(one, [i for i, row in enumerate(rows) if is_copy(row)]))

    # The deep colour rules hear of every deep code: qt.listdeep shows a
    # decode rule for each code the table found deep, and none for a code
    # whose pictures are never deeper than 8 bits.
    listing = tool("console", "qt.listdeep").stdout
    ruled = set(re.findall(r"Codec =(.{1,4}?) +Vendor = appl +Platform = Windows +Direction = Decode", listing))
    deep_codes = {row.code for row in rows if checked.get(row.name) and "Bgra" in checked[row.name]["offered"]}
    check("qt.listdeep", "a rule for every deep code", deep_codes <= {c.strip() for c in ruled} | {"raw"},
          sorted(deep_codes - {c.strip() for c in ruled}))
    for code in ("xd5c", "m2v1", "yuv2", "mjp2", "rle ", "Hap1"):
        check("qt.listdeep", f"no rule for {code!r}", code.strip() not in {c.strip() for c in ruled}, code)

    listed = tool("codecs", "--json").stdout
    codes = {entry["codec"] for entry in json.loads(listed)["codecs"]}
    missing = sorted({row.code for row in ROWS} - codes)
    check("codecs", "every code of the table is listed", not missing, missing)

    if made.get("avc1-2"):
        check_rule_file_takes_deep_away(made["avc1-2"])

    for failure in failures:
        print("FAIL", failure)
    print(f"{len(ROWS)} files, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
