#!/usr/bin/env python3
"""Cut and damaged files, made at test time from the fixtures, through the
tool as a host gets them.

Every case is a row of one table: a file cut inside its media data at
several places, sample sizes and chunk offsets past the end of the file,
descriptions stating picture sizes their samples cannot be, raw DV streams
with garbage frames at the start and in the middle, and a damaged H.264
sample. For each:

- the frames a file holds are what ffprobe reads whole: a cut file ends
  with its last whole sample (and, where pictures are shown out of decode
  order, where every picture kept is shown before every one lost);
- every frame delivered is the one decoding that sample gives: stored
  frames hash as ffmpeg's `-c copy` packets of the same file, drawn frames
  as the same frame of the undamaged file (which the frames peer test holds
  to ffmpeg's decode), so no frame is another frame's picture again;
- a frame whose bytes are not there, or are not a picture of the stated
  size, fails: the tool exits non-zero and names that frame;
- the sound of a cut file is as long as ffmpeg decodes it, sample for
  sample, with no silence added;
- every asynchronous request is answered, filled or failed, well before
  the host would give up waiting;
- and each outcome is the same over 20 runs.
"""
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import damage  # noqa: E402  (found through the path above)
from framemd5 import peer_packet_hashes  # noqa: E402

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
RUNS = int(os.environ.get("REELWICK_DAMAGED_RUNS", "20"))
WORK = tempfile.TemporaryDirectory(prefix="damaged-tool-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK.name, "prefs"))
os.makedirs(ENV["REELWICK_PREF_DIR"])
failures = []
checks = 0


def check(name, what, ok, detail=""):
    global checks
    checks += 1
    if not ok:
        failures.append(f"{name}: {what}: {detail}")
    return ok


def tool(*args):
    run = subprocess.run([TOOL, *args], capture_output=True, text=True, env=ENV)
    return run.returncode, run.stdout, run.stderr


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "quiet", "-nostdin", "-y", *args], check=True)


def path_of(name):
    return os.path.join(WORK.name, name)


def write(name, data):
    path = path_of(name)
    with open(path, "wb") as out:
        out.write(data)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def frame_lines(out):
    """frame index -> (size, hash) from the tool's framemd5 lines, in order."""
    lines = []
    for line in out.splitlines():
        if line.startswith("#") or not line.strip():
            continue
        parts = [p.strip() for p in line.split(",")]
        lines.append((int(parts[1]), int(parts[4]), parts[5]))
    return lines


def info(path):
    code, out, _ = tool("info", path, "--record")
    fields = dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)
    return code, fields


def frames(path, fmt, order="sequential"):
    return tool("frames", path, "--format", fmt, "--order", order)


def probe_packets(path, stream):
    """(pts, pos, size) of each packet of a stream, in decode order."""
    run = subprocess.run(["ffprobe", "-v", "quiet", "-select_streams", stream, "-show_entries",
                          "packet=pts,pos,size", "-of", "csv=p=0", path], capture_output=True, text=True, check=True)
    packets = []
    for line in run.stdout.splitlines():
        pts, pos, size = (line.split(",") + ["", "", ""])[:3]
        packets.append((int(pts), int(pos), int(size)))
    return packets


def frames_ffprobe_counts(path):
    run = subprocess.run(["ffprobe", "-v", "quiet", "-select_streams", "v:0", "-count_packets", "-show_entries",
                          "stream=nb_read_packets", "-of", "csv=p=0", path], capture_output=True, text=True)
    return int(run.stdout.strip() or 0)


def whole_frames(packets, length):
    """How many frames a file cut to `length` bytes still shows: the packets
    (decode order, as ffprobe reads them from the whole file) up to the
    last one whose bytes all lie in the cut file, less those shown after a
    packet that was lost."""
    whole = 0
    for i, (_, pos, size) in enumerate(packets):
        if pos + size <= length:
            whole = i + 1
    best = 0
    latest = None
    for n in range(whole):
        latest = packets[n][0] if latest is None else max(latest, packets[n][0])
        later = [p[0] for p in packets[n + 1:]]
        if not later or latest < min(later):
            best = n + 1
    return best


def decoded_sound(path):
    """ffmpeg's decode of the first sound stream as interleaved floats."""
    run = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "quiet", "-nostdin", "-i", path, "-map", "0:a:0",
                          "-f", "f32le", "-c:a", "pcm_f32le", "-"], capture_output=True, check=True)
    return run.stdout


def wav_floats(path):
    data = read(path)
    at = 12
    while at + 8 <= len(data):
        kind, size = struct.unpack("<4sI", data[at:at + 8])
        if kind == b"data":
            return data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    return b""


def failed_frame(err):
    match = re.search(r"frame (\d+)", err)
    return int(match.group(1)) if match else None


# --- the sources, and their frames as a host gets them when whole ---------

def faststart(fixture, name):
    """A copy with its movie box before the data, so that a cut inside the
    data keeps the movie box."""
    out = path_of(name)
    ffmpeg("-i", os.path.join(FIXTURES, fixture), "-map", "0", "-c", "copy", "-movflags", "+faststart", out)
    return out


SOURCES = {
    "dv_pal": faststart("dv_pal.mov", "dv_pal_faststart.mov"),
    "h264": faststart("h264_bframes.mp4", "h264_faststart.mp4"),
    "uyvy": os.path.join(FIXTURES, "gstreamer", "uyvy_qtmux.mov"),
    "jpeg": os.path.join(FIXTURES, "gstreamer", "jpeg_qtmux.mov"),
    "dv_stream": os.path.join(FIXTURES, "dv_ntsc.dv"),
}
STORED = {"dv_pal": "dvp2", "dv_stream": "dvn2"}
REFERENCE = {}
for key, source in SOURCES.items():
    for fmt in ["bgra"] + ([STORED[key]] if key in STORED else []):
        code, out, err = frames(source, fmt)
        assert code == 0, f"{source} as {fmt}: {err}"
        REFERENCE[(key, fmt)] = [h for _, _, h in frame_lines(out)]


# --- what each kind of case expects ---------------------------------------

def expect_frames(name, key, path, fmt, count, missing=(), shift=0):
    """Frames 0..count-1 of `path` in `fmt`, each the reference frame
    index + shift of the undamaged source, except the frames in `missing`,
    which fail; the tool says which."""
    reference = REFERENCE[(key, fmt)]
    for order in ("sequential", "reverse"):
        code, out, err = frames(path, fmt, order)
        got = frame_lines(out)
        indices = list(range(count)) if order == "sequential" else list(range(count - 1, -1, -1))
        stop = next((i for i in indices if i in missing), None)
        wanted = indices if stop is None else indices[:indices.index(stop)]
        check(name, f"{fmt} {order}: frames delivered", [i for i, _, _ in got] == wanted,
              f"{[i for i, _, _ in got]} != {wanted}")
        for index, _, digest in got:
            want = reference[index + shift] if index + shift < len(reference) else None
            check(name, f"{fmt} {order}: frame {index} is its own picture", digest == want,
                  f"{digest} != {want}" + (f" (it is frame {reference.index(digest) - shift}'s)"
                                           if digest in reference else ""))
        if stop is None:
            check(name, f"{fmt} {order}: exit 0", code == 0, err.strip())
        else:
            check(name, f"{fmt} {order}: fails", code != 0, f"exit {code}")
            check(name, f"{fmt} {order}: names frame {stop}", failed_frame(err) == stop, err.strip())


def expect_async(name, path, count, missing=()):
    """The asynchronous importer's frames: each the stored frame, and every
    request answered (no frame waited for until the host gives up)."""
    started = time.monotonic()
    code, out, err = tool("asyncframes", path, "--threads", "4")
    elapsed = time.monotonic() - started
    check(name, "asyncframes: every request answered", "did not arrive" not in err and elapsed < 8,
          f"{err.strip()} after {elapsed:.1f} s")
    got = frame_lines(out)
    if missing:
        check(name, "asyncframes: fails", code != 0, f"exit {code}")
        check(name, "asyncframes: names a frame that cannot be read", failed_frame(err) in missing, err.strip())
    else:
        check(name, "asyncframes: exit 0", code == 0, err.strip())
        check(name, "asyncframes: every frame", len(got) == count, f"{len(got)} != {count}")
    return got


def expect_stored_peer(name, path, fmt, count, missing=()):
    """Stored frames against ffmpeg's packets of the same damaged file."""
    peer = peer_packet_hashes(path)
    code, out, err = frames(path, fmt, "reverse")
    for index, size, digest in frame_lines(out):
        ok = index < len(peer) and peer[index] == (size, digest)
        check(name, f"{fmt}: frame {index} is ffmpeg's packet {index}", ok,
              f"{(size, digest)} != {peer[index] if index < len(peer) else None}")
    # What ffmpeg reads past our last frame is a partial packet, never a
    # whole one we left out.
    full = max((s for s, _ in peer), default=0)
    for index in range(count, len(peer)):
        check(name, f"ffmpeg's packet {index} past the end is partial", peer[index][0] < full, str(peer[index]))


def expect_sound(name, path, fields):
    """The sound as long as ffmpeg decodes it, the same samples, nothing
    padded."""
    peer = decoded_sound(path)
    channels = int(fields.get("channels", "0") or 0)
    wav = path_of(name + ".wav")
    code, _, err = tool("audio", path, "-o", wav)
    if not check(name, "audio: exit 0", code == 0, err.strip()):
        return
    ours = wav_floats(wav)
    frames_peer = len(peer) // (4 * channels)
    frames_ours = len(ours) // (4 * channels)
    check(name, "sound length as ffmpeg decodes it", frames_ours == frames_peer, f"{frames_ours} != {frames_peer}")
    check(name, "sound length as described", int(fields.get("audioFrames", -1)) == frames_ours,
          f"{fields.get('audioFrames')} != {frames_ours}")
    n = min(len(peer), len(ours)) // 4
    a = struct.unpack("<%df" % n, ours[:4 * n])
    b = struct.unpack("<%df" % n, peer[:4 * n])
    worst = max((abs(x - y) for x, y in zip(a, b)), default=0.0)
    check(name, "sound samples as ffmpeg decodes them", worst <= 1e-4, f"largest difference {worst}")
    tail = a[-channels * 64:] if n >= channels * 64 else a
    check(name, "the end of the sound is not made-up silence", any(abs(x) > 0 for x in tail) or
          all(abs(x) == 0 for x in b[-channels * 64:]), "the last samples are zero")


def repeat_outcomes(name, path, commands):
    """The same outcome on every run: exit code, every line and message."""
    for command in commands:
        first = tool(*command, path)
        for run in range(1, RUNS):
            again = tool(*command, path)
            if not check(name, f"{' '.join(command)} run {run + 1} as run 1", again == first,
                         f"exit {again[0]} vs {first[0]}: {again[2].strip()} / {first[2].strip()}"):
                break


# --- the table -----------------------------------------------------------

def cut_cases():
    cases = []
    for key in ("dv_pal", "h264"):
        data = read(SOURCES[key])
        packets = probe_packets(SOURCES[key], "v:0")
        start = packets[0][1]
        middle = packets[len(packets) // 2]
        points = [("30%", start + (len(data) - start) * 3 // 10),
                  ("55%", start + (len(data) - start) * 55 // 100),
                  ("80%", start + (len(data) - start) * 8 // 10),
                  ("at a sample's end", middle[1] + middle[2]),
                  ("a byte short of it", middle[1] + middle[2] - 1)]
        for label, length in points:
            cases.append((f"{key} cut {label}", key, data[:length], whole_frames(packets, length)))
    return cases


def run_cut(name, key, data, count):
    path = write(name.replace(" ", "_").replace("%", "pc").replace("'", "") + os.path.splitext(SOURCES[key])[1],
                 data)
    code, fields = info(path)
    if not check(name, "describes", code == 0, f"exit {code}"):
        return
    shown = int(fields["duration"]) // int(fields["frameDuration"])
    check(name, "frames as ffprobe reads them whole", shown == count, f"{shown} != {count}")
    check(name, "no more frames than ffprobe reads", shown <= frames_ffprobe_counts(path))
    expect_frames(name, key, path, "bgra", count)
    if key in STORED:
        expect_frames(name, key, path, STORED[key], count)
        expect_stored_peer(name, path, STORED[key], count)
        got = expect_async(name, path, count)
        reference = REFERENCE[(key, STORED[key])]
        check(name, "asyncframes: the stored frames", [h for _, _, h in got] == reference[:count])
    if fields.get("hasSound") == "true":
        expect_sound(name, path, fields)
    repeat_outcomes(name, path, [("frames", "--format", "bgra")])


def run_damaged_sample(name, key, data, fmt, missing, count, stored=False):
    path = write(name.replace(" ", "_") + os.path.splitext(SOURCES[key])[1], data)
    code, fields = info(path)
    if not check(name, "describes", code == 0, f"exit {code}"):
        return
    shown = int(fields["duration"]) // int(fields["frameDuration"])
    check(name, "keeps its frames", shown == count, f"{shown} != {count}")
    expect_frames(name, key, path, fmt, count, missing)
    # One frame asked for alone: the one that cannot be read fails and is
    # named; the one after it is its own picture.
    bad = min(missing)
    code, _, err = tool("frame", path, "--frame", str(bad), "--format", fmt, "-o", path_of("one.out"))
    check(name, f"frame {bad} alone fails and is named", code != 0 and f"no frame {bad} " in err, err.strip())
    if bad + 1 < count and bad + 1 not in missing:
        code, _, err = tool("frame", path, "--frame", str(bad + 1), "--format", fmt, "-o", path_of("one.out"))
        check(name, f"frame {bad + 1} alone", code == 0, err.strip())
    commands = [("frames", "--format", fmt)]
    if stored:
        expect_async(name, path, count, missing)
        commands.append(("asyncframes", "--threads", "4"))
    repeat_outcomes(name, path, commands)


def run_all():
    for name, key, data, count in cut_cases():
        run_cut(name, key, data, count)

    # A chunk of one DV frame stated past the end of the file: that frame
    # fails, the frames around it are whole.
    dv = read(SOURCES["dv_pal"])
    frames_dv = len(REFERENCE[("dv_pal", "bgra")])
    past = damage.with_chunk_offset(dv, damage.video_track(dv), 3, len(dv) + 1000)
    for fmt in ("bgra", "dvp2"):
        run_damaged_sample(f"dv_pal chunk past the end ({fmt})", "dv_pal", past, fmt, {3}, frames_dv,
                           stored=fmt == "dvp2")
    # Every DV sample stated one byte long: no frame is one.
    tiny = damage.with_constant_sample_size(dv, damage.video_track(dv), 1)
    for fmt in ("bgra", "dvp2"):
        run_damaged_sample(f"dv_pal one-byte samples ({fmt})", "dv_pal", tiny, fmt, set(range(frames_dv)),
                           frames_dv, stored=fmt == "dvp2")

    # H.264: the last sample of a chunk stated larger than any file, and a
    # sample's bytes overwritten with noise. Pictures that need the sample
    # fail with it; the rest are exact; the answer is the same every run.
    h264 = read(SOURCES["h264"])
    track = damage.video_track(h264)
    places = damage.sample_offsets(h264, track)
    packets = probe_packets(SOURCES["h264"], "v:0")
    shown_order = sorted(range(len(packets)), key=lambda i: packets[i][0])
    frames_h264 = len(REFERENCE[("h264", "bgra")])
    chunk_starts = set(damage.chunk_offsets(h264, track))
    last_of_chunk = max(i for i in range(1, len(places) - 1)
                        if places[i + 1][0] in chunk_starts and i < len(places) * 2 // 3)
    big = damage.with_sample_size(h264, last_of_chunk, 0xFFFFFF00)
    run_h264(f"h264 sample {last_of_chunk + 1} larger than any file", big, shown_order.index(last_of_chunk),
             frames_h264)
    noisy = bytearray(h264)
    at, size = places[5]
    state = 5
    for i in range(at + size // 4, at + size):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        noisy[i] = state >> 16 & 0xFF
    run_h264("h264 sample 6 damaged", bytes(noisy), shown_order.index(5), frames_h264)

    # Descriptions stating picture sizes the samples cannot be.
    uyvy = read(SOURCES["uyvy"])
    frames_uyvy = len(REFERENCE[("uyvy", "bgra")])
    for width, height in ((1, 1), (161, 121), (80, 60)):
        name = f"2vuy described as {width}x{height}"
        path = write(f"uyvy_{width}x{height}.mov", damage.with_description_size(uyvy, width, height))
        code, out, _ = tool("pixelformats", path)
        formats = [line.split(": ")[1] for line in out.splitlines() if ": " in line]
        for fmt in formats:
            expect_frames(name, "uyvy", path, fmt, frames_uyvy, set(range(frames_uyvy)))
        code, out, err = tool("asyncframes", path)
        check(name, "asyncframes delivers no frame", code != 0 and not frame_lines(out), err.strip())
        repeat_outcomes(name, path, [("frames", "--format", "bgra")])
    jpeg = read(SOURCES["jpeg"])
    frames_jpeg = len(REFERENCE[("jpeg", "bgra")])
    for width, height in ((640, 480), (161, 121), (4000, 3000), (16, 16)):
        name = f"jpeg described as {width}x{height}"
        path = write(f"jpeg_{width}x{height}.mov", damage.with_description_size(jpeg, width, height))
        expect_frames(name, "jpeg", path, "bgra", frames_jpeg)
        code, out, err = frames(path, "bgra", "random")
        for index, _, digest in frame_lines(out):
            check(name, f"random order: frame {index} is its own picture",
                  digest == REFERENCE[("jpeg", "bgra")][index])
        repeat_outcomes(name, path, [("frames", "--format", "bgra")])

    # Raw DV streams with a garbage frame: at the start the stream begins
    # with the next frame, as ffmpeg reads it; in the middle the frame keeps
    # its place and fails, and the frames after it are exact.
    stream = read(SOURCES["dv_stream"])
    frame_size = 120000
    frames_stream = len(stream) // frame_size
    for garbage in (0, 1, 7):
        name = f"DV stream, garbage frame {garbage}"
        damaged = bytearray(stream)
        state = garbage + 1
        for i in range(garbage * frame_size, (garbage + 1) * frame_size):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            damaged[i] = state >> 16 & 0xFF
        path = write(f"garbage_{garbage}.dv", bytes(damaged))
        code, fields = info(path)
        if not check(name, "opens and describes", code == 0, f"exit {code}"):
            continue
        shown = int(fields["duration"]) // int(fields["frameDuration"])
        if garbage == 0:
            count = frames_stream - 1
            check(name, "frames as ffprobe reads them", shown == count == frames_ffprobe_counts(path),
                  f"{shown}, ffprobe {frames_ffprobe_counts(path)}")
            for fmt in ("bgra", "dvn2"):
                expect_frames(name, "dv_stream", path, fmt, count, shift=1)
            expect_stored_peer(name, path, "dvn2", count)
            expect_async(name, path, count)
        else:
            check(name, "keeps every frame's place", shown == frames_stream, f"{shown} != {frames_stream}")
            for fmt in ("bgra", "dvn2"):
                expect_frames(name, "dv_stream", path, fmt, frames_stream, {garbage})
            peer = peer_packet_hashes(path)
            code, out, _ = frames(path, "dvn2", "reverse")
            for index, size, digest in frame_lines(out):
                check(name, f"dvn2: frame {index} is ffmpeg's packet", peer[index] == (size, digest))
            expect_async(name, path, frames_stream, {garbage})
        repeat_outcomes(name, path, [("frames", "--format", "bgra"), ("asyncframes", "--threads", "4")])


def run_h264(name, data, damaged_index, count):
    path = write(name.replace(" ", "_") + ".mp4", data)
    code, fields = info(path)
    if not check(name, "describes", code == 0, f"exit {code}"):
        return
    reference = REFERENCE[("h264", "bgra")]
    for order in ("sequential", "reverse"):
        code, out, err = frames(path, "bgra", order)
        got = frame_lines(out)
        for index, _, digest in got:
            check(name, f"{order}: frame {index} is its own picture", digest == reference[index],
                  f"it is frame {reference.index(digest)}'s" if digest in reference else digest)
        check(name, f"{order}: fails", code != 0, f"exit {code}")
        failed = failed_frame(err)
        check(name, f"{order}: names a frame that needs the damaged sample", failed is not None and
              (failed == damaged_index or failed not in [i for i, _, _ in got]), err.strip())
        if order == "sequential":
            check(name, "frames before the damage are delivered", len(got) >= 1 and failed is not None and
                  failed <= damaged_index, f"failed at {failed}, damage shown at {damaged_index}")
    repeat_outcomes(name, path, [("frames", "--format", "bgra")])


run_all()
print(f"damaged files: {checks} checks", file=sys.stderr)
if failures:
    print("\n".join(failures))
    print(f"{len(failures)} failed")
    sys.exit(1)
print(f"{checks} passed, 0 failed")
