#!/usr/bin/env python3
"""The tool beside its peers, every case measured in one run.

    bench/compare/compare.py [--tool path/to/reelwick] [--runs N] [--quick]

Makes its corpus in a temporary folder (the ffmpeg command's files, and
'2vuy' movies of up to a million frames and 10,000 edits written by
movies.py), then times each case and its peer alternately, takes the
median of N runs (default 3) and prints one table: our time, the peer's,
their ratio (ours / peer's), the peak resident memory of each, the run
count and the goal. Peers: ffprobe and the ffmpeg command, MediaInfo's
`mediainfo` (scripts/install-deps installs it), a plain pread + memcpy
(bench/frames' passthrough_bench), and for the growth cases the same
command on the movie of one edit or of 10,000 samples.

Cases:
  describe    1,000 files in one `reelwick info` against one `mediainfo`
              over them (goal <= 1.0), and per file against ffprobe run on
              each (goal <= 0.5; ffprobe runs on every tenth file and its
              time is taken per file)
  growth      `reelwick info`, `analysis` and `frames` of a '2vuy' movie of
              1,000,000 frames and 10,000 edits against one edit (goal <=
              1.5), and the time per frame past start-up at 1,000,000
              frames against 10,000 (goal <= 1.5)
  audio       `reelwick audio` against `ffmpeg -f f32le` on PCM, AAC and DV
              sound (goal <= 1.0 in time, and in peak memory); the
              machine's dirty pages are written out before each timed run
  frames      rendering H.264 to BGRA against ffmpeg's decode to bgra, and
              pass-through against pread + memcpy (passthrough_bench)
  random      every frame of an H.264 movie in a shuffled order to BGRA
              against FFMS2's indexed access to the same frames in the same
              order (bench/ffms2's ffms2_frames; index time apart, and
              added in a second row; the frames checked to be the same
              ones first); skipped, with a line saying so, where
              ffms2_frames was not built

A missed goal is marked in the table; the script exits 0 either way.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import movies  # noqa: E402


def measure(command, env, stdout=subprocess.DEVNULL, settle=False):
    """Wall time in seconds and peak resident memory in MB of one run.

    settle: write every dirty page of the machine to disk first, untimed.
    A command that flushes its output (ours does, before the file takes its
    name) would otherwise pay for the journal commit and the disk writes
    that the command before it left behind unflushed."""
    if settle:
        os.sync()
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=stdout, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise RuntimeError(f"{command[0]} failed ({process.returncode}): {' '.join(command[:6])}")
    return elapsed, usage.ru_maxrss / 1024.0


def alternate(runs, env, *commands, settle=False):
    """Medians of time and of peak memory of each command, run in turn."""
    times = [[] for _ in commands]
    peaks = [[] for _ in commands]
    for _ in range(runs):
        for i, command in enumerate(commands):
            t, m = measure(command, env, settle=settle)
            times[i].append(t)
            peaks[i].append(m)
    return [(statistics.median(t), statistics.median(m)) for t, m in zip(times, peaks)]


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args], check=True)


class Table:
    def __init__(self):
        self.rows = []
        self.notes = []  # cases skipped or checks failed, printed under the table

    def add(self, case, ours, peer, runs, goal, note=""):
        """ours and peer are (seconds, MB); goal is the highest ratio met."""
        ratio = ours[0] / peer[0] if peer[0] > 0 else float("inf")
        memory_ok = True if note != "memory" else ours[1] <= peer[1]
        met = ratio <= goal and memory_ok
        self.rows.append((case, ours, peer, ratio, runs, goal, "met" if met else "MISSED"))

    def print(self):
        head = f"{'case':58} {'ours ms':>9} {'peer ms':>9} {'ratio':>6} {'ours MB':>8} {'peer MB':>8} {'runs':>4}  goal"
        print(head)
        print("-" * len(head))
        for case, ours, peer, ratio, runs, goal, met in self.rows:
            print(f"{case:58} {ours[0] * 1000:9.1f} {peer[0] * 1000:9.1f} {ratio:6.2f} {ours[1]:8.1f} {peer[1]:8.1f}"
                  f" {runs:4}  <= {goal:.1f} {met}")
        for note in self.notes:
            print(note)


def describe_cases(tool, folder, env, runs, table, count):
    kinds = []
    base = os.path.join(folder, "describe-base")
    os.makedirs(base)
    for name, args in (
            ("2vuy.mov", ["-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-frames:v", "25", "-c:v", "rawvideo",
                          "-pix_fmt", "uyvy422", "-tag:v", "2vuy"]),
            ("dv.mov", ["-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-f", "lavfi", "-i",
                        "sine=r=48000", "-frames:v", "10", "-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-c:a",
                        "pcm_s16le", "-shortest"]),
            ("h264.mp4", ["-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-f", "lavfi", "-i", "sine=r=48000",
                          "-t", "1", "-c:v", "libx264", "-c:a", "aac"]),
            ("aac.m4a", ["-f", "lavfi", "-i", "sine=r=44100", "-t", "1", "-c:a", "aac"]),
            ("pcm.mov", ["-f", "lavfi", "-i", "sine=r=48000", "-t", "1", "-c:a", "pcm_s16le"])):
        path = os.path.join(base, name)
        ffmpeg(*args, path)
        kinds.append(path)
    files = []
    many = os.path.join(folder, "describe")
    os.makedirs(many)
    for i in range(count):
        source = kinds[i % len(kinds)]
        target = os.path.join(many, f"{i:04d}-{os.path.basename(source)}")
        shutil.copyfile(source, target)
        files.append(target)
    ours, peer = alternate(runs, env, [tool, "info", "--json", *files], ["mediainfo", *files])
    table.add(f"describe {count} files, one process: vs mediainfo", ours, peer, runs, 1.0)
    # ffprobe per file: every tenth file, per file.
    sample = files[::10]
    probe_times, probe_peak = [], 0.0
    for _ in range(runs):
        total = 0.0
        for path in sample:
            t, m = measure(["ffprobe", "-v", "error", "-show_format", "-show_streams", path], env)
            total += t
            probe_peak = max(probe_peak, m)
        probe_times.append(total / len(sample))
    per_file = (ours[0] / count, ours[1])
    table.add(f"describe, per file in one process: vs ffprobe per file ({len(sample)} files)", per_file,
              (statistics.median(probe_times), probe_peak), runs, 0.5)


def growth_cases(tool, folder, env, runs, table):
    made = {}
    for frames in (1, 10000, 1000000):
        for edits in (1, 10000):
            if edits > frames:
                continue
            path = os.path.join(folder, f"2vuy-{frames}-{edits}.mov")
            movies.write_2vuy(path, frames, edits)
            made[(frames, edits)] = path
    walks = (("info", []), ("analysis", []), ("frames", ["--raw", "/dev/null"]))
    for walk, extra in walks:
        one, many = alternate(runs, env, [tool, walk, made[(1000000, 1)], *extra],
                              [tool, walk, made[(1000000, 10000)], *extra])
        table.add(f"{walk}: 1,000,000 frames, 10,000 edits vs 1 edit", many, one, runs, 1.5)
        if walk == "info":
            continue  # describing scans no frames: nothing grows with them
        start, small, large = alternate(runs, env, [tool, walk, made[(1, 1)], *extra],
                                        [tool, walk, made[(10000, 10000)], *extra],
                                        [tool, walk, made[(1000000, 10000)], *extra])
        # Time per frame past the start-up (the one-frame movie's time).
        per_small = max(small[0] - start[0], 1e-6) / 10000
        per_large = max(large[0] - start[0], 1e-6) / 1000000
        table.add(f"{walk}: ns per frame (ms columns), 1M vs 10k frames, 10k edits", (per_large * 1e6, large[1]),
                  (per_small * 1e6, small[1]), runs, 1.5)


def audio_cases(tool, folder, env, runs, table):
    cases = (
        ("PCM 16-bit stereo, 5 min", "pcm.mov", ["-f", "lavfi", "-i", "sine=r=48000:f=440", "-ac", "2", "-t", "300",
                                                 "-c:a", "pcm_s16le"]),
        ("AAC stereo 128k, 5 min", "aac.m4a", ["-f", "lavfi", "-i", "anoisesrc=r=48000:c=pink:a=0.3", "-ac", "2",
                                               "-t", "300", "-c:a", "aac", "-b:a", "128k"]),
        ("DV NTSC sound, 20 s", "dv-sound.mov", ["-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001",
                                                 "-f", "lavfi", "-i", "sine=r=48000", "-ac", "2", "-t", "20",
                                                 "-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-c:a", "pcm_s16le"]),
    )
    for label, name, args in cases:
        path = os.path.join(folder, name)
        ffmpeg(*args, path)
        ours, peer = alternate(runs, env, [tool, "audio", path, "-o", os.path.join(folder, "out.wav")],
                               ["ffmpeg", "-v", "error", "-y", "-i", path, "-vn", "-f", "f32le",
                                os.path.join(folder, "out.f32")], settle=True)
        table.add(f"audio {label}: vs ffmpeg -f f32le (time and memory)", ours, peer, runs, 1.0, "memory")


def frame_cases(tool, folder, env, runs, table):
    path = os.path.join(folder, "h264-1080.mp4")
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-frames:v", "100", "-c:v", "libx264",
           "-bf", "3", "-g", "50", path)
    ours, peer = alternate(runs, env, [tool, "frames", path, "--format", "bgra", "--raw", "/dev/null"],
                           ["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "bgra", "-y",
                            "/dev/null"])
    table.add("frames: render H.264 1080p to BGRA vs ffmpeg decode to bgra", ours, peer, runs, 1.0)
    bench = os.path.join(os.path.dirname(os.path.abspath(tool)), "passthrough_bench")
    if os.path.exists(bench):
        out = subprocess.run([bench, str(runs)], capture_output=True, text=True, env=env)
        for line in out.stdout.splitlines():
            if "frames/s" in line and "pread" in line:
                # "plug-in: A frames/s   pread + memcpy: B frames/s ..."; as time, ours / peer's = B / A.
                a = float(line.split("plug-in:")[1].split("frames/s")[0])
                b = float(line.split("memcpy:")[1].split("frames/s")[0])
                table.add("frames: pass-through DV vs pread + memcpy (passthrough_bench)", (1.0 / a, 0.0),
                          (1.0 / b, 0.0), runs, 1.0 / 0.9)


def random_cases(tool, folder, env, runs, table, seed=1):
    """Every frame of an H.264 movie in one shuffled order, drawn as BGRA:
    `reelwick frames --order random` against FFMS2's indexed access to the
    same frames in the same order (bench/ffms2's ffms2_frames, which reports
    its index time and its access time apart). Ours has no index to build,
    so its whole run counts; FFMS2's access is its time after indexing (the
    source opened, BGRA set up, every frame decoded), without its process
    start-up, and a second row adds its index time."""
    peer = os.path.join(os.path.dirname(os.path.abspath(tool)), "ffms2_frames")
    label = "frames: random order, H.264 640x360 (250, GOP 50) to BGRA"
    if not os.path.exists(peer):
        table.notes.append(f"skipped: {label} vs FFMS2 (no ffms2_frames beside the tool: libffms2 was not found"
                           " when it was built; run scripts/install-deps and build again)")
        return
    path = os.path.join(folder, "h264-random.mp4")
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-frames:v", "250", "-c:v", "libx264", "-preset",
           "veryfast", "-pix_fmt", "yuv420p", "-bf", "3", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", path)
    ours_command = [tool, "frames", path, "--format", "bgra", "--order", "random", "--seed", str(seed)]
    peer_command = [peer, path, "--seed", str(seed)]
    # First, untimed: the frames are the same ones. FFMS2 converts with its
    # own scaler (nearest-neighbour chroma here), so equal bytes are not
    # expected, but any other frame than the one asked for is far below.
    check = os.path.join(folder, "random-check.raw")
    measure([*ours_command, "--raw", check], env)
    answer = subprocess.run([*peer_command, "--compare", check], capture_output=True, text=True, env=env)
    os.unlink(check)
    fields = answer.stdout.split()
    if answer.returncode != 0 or "min_psnr_db" not in fields:
        raise RuntimeError(f"ffms2_frames could not check our frames: {answer.stderr.strip()}")
    psnr = float(fields[fields.index("min_psnr_db") + 1])
    if psnr < 40.0:
        table.notes.append(f"FAILED check: {label}: our frames are not FFMS2's (lowest PSNR {psnr:.1f} dB < 40)")
        return
    table.notes.append(f"checked: {label}: every frame against FFMS2's of the same number, lowest PSNR {psnr:.1f} dB")
    ours_runs, access, indexed, peer_peaks = [], [], [], []
    report = os.path.join(folder, "ffms2.txt")
    for _ in range(runs):
        ours_runs.append(measure([*ours_command, "--raw", "/dev/null"], env))
        with open(report, "w") as out:
            _, peak = measure(peer_command, env, stdout=out)
        with open(report) as got:
            fields = got.read().split()
        index_s = float(fields[fields.index("index_s") + 1])
        access_s = float(fields[fields.index("access_s") + 1])
        access.append(access_s)
        indexed.append(access_s + index_s)
        peer_peaks.append(peak)
    ours = (statistics.median(t for t, _ in ours_runs), statistics.median(m for _, m in ours_runs))
    peak = statistics.median(peer_peaks)
    table.add(f"{label}: vs FFMS2 access, index not counted", ours, (statistics.median(access), peak), runs, 1.0)
    table.add(f"{label}: vs FFMS2 index + access", ours, (statistics.median(indexed), peak), runs, 1.0)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--tool", default=os.path.join(here, "..", "..", "build", "bin", "reelwick"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--quick", action="store_true", help="100 files to describe and one run (a smoke run)")
    args = parser.parse_args()
    for program in ("ffmpeg", "ffprobe", "mediainfo"):
        if shutil.which(program) is None:
            print(f"{program} is missing: run scripts/install-deps", file=sys.stderr)
            return 2
    runs = 1 if args.quick else args.runs
    table = Table()
    with tempfile.TemporaryDirectory(prefix="reelwick-compare-") as folder:
        env = dict(os.environ, REELWICK_PREF_DIR=os.path.join(folder, "prefs"))
        os.makedirs(env["REELWICK_PREF_DIR"])
        describe_cases(args.tool, folder, env, runs, table, 100 if args.quick else 1000)
        growth_cases(args.tool, folder, env, runs, table)
        audio_cases(args.tool, folder, env, runs, table)
        frame_cases(args.tool, folder, env, runs, table)
        random_cases(args.tool, folder, env, runs, table)
    table.print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
