#!/usr/bin/env python3
"""The frames a host receives, against the ffmpeg command on the same files.

For every fixture with a picture (the ffmpeg-made ones and those of the
other writers: GStreamer, libquicktime, and the files exiftool and
AtomicParsley tagged):

- stored frames: a file whose codec the host takes as stored (DV, '2vuy',
  'v210') offers its own format first, and every frame the tool gets in it
  hashes as ffmpeg's `-c copy -f framemd5` hashes the stored packet;
- drawn frames: every frame as "bgra" is within 40 dB PSNR of ffmpeg's decode
  converted to BGRA with the same matrix and range (and the gamma conversion
  the plug-in asked the engine for), frame count equal; 16-bit "Bgra" of a
  10- or 12-bit source is closer to ffmpeg's 16-bit decode than the 8-bit
  path; alpha survives where the codec carries it;
- random and reverse order give the same hashes as sequential order.

Also the tool's pixelformats, codecs and frame commands. Comparisons that
fail through a fault being mended elsewhere are listed in
tests/support/known-faults.txt.
"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from framemd5 import peer_packet_hashes  # noqa: E402  (found through the path above)
import known_faults  # noqa: E402

TOOL = os.environ["REELWICK_TOOL"]
PSNR = os.environ["REELWICK_FRAME_PSNR"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
WORK = tempfile.TemporaryDirectory(prefix="frames-tool-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK.name, "prefs"))
os.makedirs(ENV["REELWICK_PREF_DIR"])
CHECKS = known_faults.Checks("frames")
failures = CHECKS.failures

NATIVE = {"dvc ", "dvcp", "dvpp", "dv5n", "dv5p", "dvh5", "dvh6", "dvhp", "dvhq", "2vuy", "v210"}
# The codecs whose gamma the default rules manage on this platform.
GAMMA_TAGGED = {"dvc ", "dvcp", "dvpp", "dvh5", "dvh6", "dvhp", "dvhq", "v210", "UYVY", "2vuy"}
# Codecs whose decoders deliver RGB: the engine cannot change their gamma.
RGB_CODECS = {"raw ", "png ", "rle ", "r210", "R10k", "R10g"}
DEEP_SOURCES = {"v210", "apch", "apcn", "apcs", "apco", "ap4h", "ap4x"}


def check(name, what, ok, detail=""):
    return CHECKS.check(name, what, ok, detail)


def tool(*args, check_exit=True):
    run = subprocess.run([TOOL, *args], capture_output=True, text=True, env=ENV)
    if check_exit and run.returncode != 0:
        raise RuntimeError(f"reelwick {' '.join(args)}: exit {run.returncode}: {run.stderr.strip()}")
    return run


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", *args], check=True)


def boxes(data, start, end):
    at = start
    while at + 8 <= end:
        size = int.from_bytes(data[at:at + 4], "big")
        kind = data[at + 4:at + 8].decode("latin-1")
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


def video_extensions(path):
    """The extension boxes of the first video track's first description."""
    data = open(path, "rb").read()
    for kind, start, end in boxes(data, 0, len(data)):
        if kind != "moov":
            continue
        for trak, tstart, tend in boxes(data, start, end):
            if trak != "trak":
                continue
            stsd = None
            is_video = False

            def walk(s, e, depth=0):
                nonlocal stsd, is_video
                for k, cs, ce in boxes(data, s, e):
                    if k == "hdlr" and data[cs + 8:cs + 12] == b"vide":
                        is_video = True
                    if k in ("mdia", "minf", "stbl"):
                        walk(cs, ce, depth + 1)
                    if k == "stsd":
                        stsd = (cs, ce)

            walk(tstart, tend)
            if is_video and stsd:
                entry = stsd[0] + 8
                size = int.from_bytes(data[entry:entry + 4], "big")
                return {k: data[s:e] for k, s, e in boxes(data, entry + 86, entry + size)}
    return {}


def fixture_files():
    found = []
    for folder in (FIXTURES, *(os.path.join(FIXTURES, sub) for sub in ("gstreamer", "libquicktime", "tagged"))):
        for pattern in ("*.mov", "*.mp4", "*.m4v", "*.3gp", "*.dv"):
            found += glob.glob(os.path.join(folder, pattern))
    return sorted(found)


def probe(path):
    with open(path + ".ffprobe.json") as f:
        streams = json.load(f)["streams"]
    return next((s for s in streams if s.get("codec_type") == "video"), None)


def info(path):
    # A file the plug-in cannot describe still gets its line and result.
    run = tool("info", path, "--record", "--json", check_exit=False)
    if not run.stdout.startswith("{"):
        raise RuntimeError(f"reelwick info {path}: exit {run.returncode}: {run.stderr.strip()}")
    return json.loads(run.stdout)


def offered(path):
    return [line.split(": ")[1] for line in tool("pixelformats", path).stdout.splitlines()]


def hashes(lines):
    """(index, size, md5) of the tool's framemd5-style lines."""
    out = []
    for line in lines.splitlines():
        if line.startswith("#"):
            continue
        parts = [p.strip() for p in line.split(",")]
        out.append((int(parts[1]), int(parts[4]), parts[5]))
    return out


def colour_of(stream, extensions):
    """The matrix and range the engine converts with: what the file states,
    else BT.601 up to 576 lines and BT.709 above, video range; JPEG's full
    range formats stay full."""
    matrix = stream.get("color_space")
    if matrix in (None, "unknown", "reserved"):
        matrix = "bt709" if int(stream["height"]) > 576 else "bt601"
    matrix = {"smpte170m": "smpte170m", "bt470bg": "bt470", "bt709": "bt709", "bt601": "bt601",
              "bt2020nc": "bt2020", "smpte240m": "smpte240m"}.get(matrix, "bt601")
    full = stream.get("color_range") == "pc" or stream.get("pix_fmt", "").startswith("yuvj")
    return matrix, "full" if full else "tv"


def gamma_exponent(codec, extensions):
    """How the plug-in and engine together change the picture's gamma: the
    exponent applied to the decoded values (1 for none)."""
    gama = extensions.get("gama")
    source = int.from_bytes(gama[:4], "big") / 65536 if gama and len(gama) >= 4 else None
    if source is not None:
        movie = source
    elif "colr" in extensions:
        movie = 0
    else:
        movie = 2.5
    source = source or 2.2
    if codec in GAMMA_TAGGED and movie:
        requested = movie
    elif codec in ("apch", "apcn"):
        requested = -1
    else:
        requested = 0
    if codec in RGB_CODECS:
        return 1.0  # delivered as decoded; no fixture has such a codec tagged
    target = source if requested == -1 else (2.2 if requested == 0 else requested)
    return source / target


def psnr_lines(ours, peer, width, height, our_layout, peer_layout, exponent=1.0):
    run = subprocess.run([PSNR, ours, peer, str(width), str(height), our_layout, peer_layout, repr(exponent)],
                         capture_output=True, text=True, check=True)
    frames = []
    counts = None
    for line in run.stdout.splitlines():
        if line.startswith("frames"):
            counts = tuple(int(x) for x in line.split()[1:])
        else:
            index, colour, alpha = line.split()
            frames.append((int(index), float(colour), float(alpha)))
    return frames, counts


def peer_decode(path, out, width, height, matrix, rng, pix_fmt):
    chain = f"scale=w={width}:h={height}:in_color_matrix={matrix}:in_range={rng}:out_range=full,format={pix_fmt}"
    ffmpeg("-i", path, "-map", "0:v:0", "-fps_mode", "passthrough", "-vf", chain, "-f", "rawvideo", out)


def component_bits(pix_fmt):
    """The most bits a component of an ffmpeg pixel format carries."""
    match = re.search(r"(?:p|le|be|a)(9|10|12|14|16)(?:le|be)?$", pix_fmt) or re.search(r"(48|64)(?:le|be)$", pix_fmt)
    if not match:
        return 8
    bits = int(match.group(1))
    return 16 if bits in (48, 64) else bits


def check_file(path):
    name = os.path.relpath(path, FIXTURES)
    stream = probe(path)
    if stream is None:
        return
    described = info(path)
    if not check(name, "described", described.get("result") == 0, described):
        return
    if not described.get("hasPicture"):
        return
    codec = described["codec"]
    width, height = described["width"], described["height"]
    formats = offered(path)
    extensions = video_extensions(path) if not path.endswith(".dv") else {}

    # Stored frames, byte for byte.
    if codec in NATIVE:
        check(name, "offers its stored format first", formats and formats[0] not in ("bgra", "Bgra"), formats)
        ours = hashes(tool("frames", path).stdout)
        peer = peer_packet_hashes(path)
        check(name, "stored frame count", len(ours) == len(peer), f"{len(ours)} vs {len(peer)}")
        print(f"{name}: {len(ours)} stored frames against {len(peer)} packets")
        for (index, size, md5), (psize, pmd5) in zip(ours, peer):
            if not check(name, f"stored frame {index}", (size, md5) == (psize, pmd5), f"{size} {md5} vs {psize} {pmd5}"):
                break

    # Drawn frames.
    matrix, rng = colour_of(stream, extensions)
    exponent = gamma_exponent(codec, extensions)
    ours8 = os.path.join(WORK.name, "ours8.raw")
    peer8 = os.path.join(WORK.name, "peer8.raw")
    # (-fps_mode passthrough keeps ffmpeg from dropping or repeating frames.)
    tool("frames", path, "--format", "bgra", "--raw", ours8)
    # The engine's world is ARGB, and ffmpeg's own packers for BGRA and ARGB
    # differ for 8-bit 4:2:2 (its BGRA one takes a shortcut with the chroma),
    # so its ARGB conversion is the peer; reordering the bytes loses nothing.
    peer_decode(path, peer8, width, height, matrix, rng, "argb")
    frames, counts = psnr_lines(ours8, peer8, width, height, "bgra", "argb", exponent)
    check(name, "drawn frame count", counts and counts[0] == counts[1] and counts[0] > 0, counts)
    worst = min((p for _, p, _ in frames), default=0)
    print(f"{name}: {codec} {width}x{height} offers {' '.join(formats)}; {len(frames)} frames drawn, worst "
          f"{worst:.1f} dB (matrix {matrix}, {rng}, gamma exponent {exponent:.3f})")
    check(name, "bgra PSNR >= 40 dB", worst >= 40, f"worst {worst:.2f} dB (matrix {matrix}, {rng}, gamma {exponent:.3f})")
    alpha_worst = min((a for _, _, a in frames), default=0)
    pix_fmt = stream.get("pix_fmt", "")
    if pix_fmt.startswith(("yuva", "rgba", "argb", "bgra", "abgr", "ya", "gbrap")):
        check(name, "alpha kept", alpha_worst >= 40, f"worst {alpha_worst:.2f} dB")
    else:
        # Opaque everywhere else, as ffmpeg's BGRA of an alpha-less source is.
        check(name, "opaque", alpha_worst >= 99, f"alpha PSNR {alpha_worst:.2f}")

    # 16 bits of a deep source: closer to ffmpeg's 16-bit decode.
    # (asked for even where the stored format is offered first, as 'v210')
    # A stream ffmpeg decodes to more than 8 bits is deep whatever its
    # codec ('avc1' High 10); one of 8 bits is never offered as 16-bit.
    deep_source = codec in DEEP_SOURCES or component_bits(pix_fmt) > 8
    if not deep_source:
        check(name, "no Bgra for an 8-bit picture", "Bgra" not in formats, formats)
    if deep_source:
        check(name, "deep-capable", "Bgra" in formats or codec in NATIVE, formats)
        ours16 = os.path.join(WORK.name, "ours16.raw")
        peer16 = os.path.join(WORK.name, "peer16.raw")
        tool("frames", path, "--format", "Bgra", "--raw", ours16)
        peer_decode(path, peer16, width, height, matrix, rng, "bgra64le")
        deep, _ = psnr_lines(ours16, peer16, width, height, "Bgra", "bgra64", exponent)
        shallow, _ = psnr_lines(ours8, peer16, width, height, "bgra", "bgra64", exponent)
        d = sum(p for _, p, _ in deep) / max(len(deep), 1)
        s = sum(p for _, p, _ in shallow) / max(len(shallow), 1)
        print(f"{name}: 16-bit frames {d:.1f} dB from ffmpeg's 16-bit decode, 8-bit frames {s:.1f} dB")
        check(name, "Bgra closer to the 16-bit decode than bgra", d > s + 3, f"Bgra {d:.2f} dB, bgra {s:.2f} dB")


def check_orders():
    for name in ("h264_open_gop.mp4", "h264_bframes.mp4", "prores_hq.mov", "dv_pal.mov", "gstreamer/h264_qtmux.mov",
                 "h264_10bit.mov"):
        path = os.path.join(FIXTURES, name)
        if not os.path.exists(path):
            check(name, "fixture", False, "missing")
            continue
        sequential = sorted(hashes(tool("frames", path, "--format", "bgra").stdout))
        for order in ("random", "reverse"):
            other = sorted(hashes(tool("frames", path, "--format", "bgra", "--order", order, "--seed", "7").stdout))
            check(name, f"{order} order hashes", other == sequential,
                  f"{sum(a != b for a, b in zip(other, sequential))} of {len(sequential)} differ")


def check_commands():
    cases = {"v210_sd.mov": ["v210"], "dv_ntsc.mov": ["dvn2"], "dv_pal.mov": ["dvp2"], "prores_hq.mov": ["Bgra", "bgra"],
             "h264_bframes.mp4": ["bgra"], "uncompressed_2vuy_hd.mov": ["uyv7"], "dvcprohd_720p60.mov": ["dvn7"],
             "h264_10bit.mov": ["Bgra", "bgra"]}
    for name, want in cases.items():
        got = offered(os.path.join(FIXTURES, name))
        check(name, "pixelformats", got == want, got)
    codecs = tool("codecs").stdout
    check("codecs", "v210 under the host's name", "'v210'  Uncompressed YUV 10 bit 4:2:2" in codecs, codecs)
    check("codecs", "2vuy under the host's name", "'2vuy'  Uncompressed YUV 8 bit 4:2:2" in codecs, codecs)

    # One frame: PNG of the drawn picture (8 and 16 bits) and the stored bytes.
    png = os.path.join(WORK.name, "frame.png")
    tool("frame", os.path.join(FIXTURES, "prores_4444_alpha.mov"), "--frame", "2", "--format", "bgra", "-o", png)
    decoded = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-i", png, "-f", "rawvideo", "-pix_fmt",
                              "bgra", "-"], capture_output=True, check=True).stdout
    raw = os.path.join(WORK.name, "all.raw")
    tool("frames", os.path.join(FIXTURES, "prores_4444_alpha.mov"), "--format", "bgra", "--raw", raw)
    frame_bytes = 320 * 240 * 4
    check("frame", "PNG holds the frame's pixels, alpha and row order",
          decoded == open(raw, "rb").read()[2 * frame_bytes:3 * frame_bytes])
    probe16 = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", png], capture_output=True,
                             text=True, check=True).stdout
    check("frame", "8-bit PNG", '"pix_fmt": "rgba"' in probe16, probe16)
    tool("frame", os.path.join(FIXTURES, "prores_hq.mov"), "--frame", "0", "--format", "Bgra", "-o", png)
    probe16 = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", png], capture_output=True,
                             text=True, check=True).stdout
    check("frame", "16-bit PNG", '"pix_fmt": "rgba64be"' in probe16, probe16)
    dv = os.path.join(WORK.name, "frame.dv")
    tool("frame", os.path.join(FIXTURES, "dv_ntsc.mov"), "--frame", "3", "-o", dv)
    stored = peer_packet_hashes(os.path.join(FIXTURES, "dv_ntsc.mov"))[3]
    import hashlib
    check("frame", "stored DV frame", hashlib.md5(open(dv, "rb").read()).hexdigest() == stored[1])
    # Bad command lines and answers.
    for args, code in ((("frame", os.path.join(FIXTURES, "dv_ntsc.mov"), "-o", dv), 2),
                       (("frames", os.path.join(FIXTURES, "dv_ntsc.mov"), "--order", "sideways"), 2),
                       (("frames", os.path.join(FIXTURES, "dv_ntsc.mov"), "--format", "bgr"), 2),
                       (("frames", os.path.join(FIXTURES, "aac_stereo.m4a")), 1)):
        run = tool(*args, check_exit=False)
        check(" ".join(args[:1]), f"exit {code} for {args[1:]}", run.returncode == code and run.stderr, run.stderr)


def main():
    files = [f for f in fixture_files() if probe(f) is not None]
    if not files:
        print("no fixtures", file=sys.stderr)
        return 1
    for path in files:
        try:
            check_file(path)
        except (RuntimeError, subprocess.CalledProcessError) as error:
            check(os.path.relpath(path, FIXTURES), "the tool and ffmpeg run", False, error)
    check_orders()
    check_commands()
    failures = CHECKS.finish()
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(files)} files, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
