#!/usr/bin/env python3
"""Per-frame cost of drawing a decoded 1920x1080 frame into a world, against
the ffmpeg command's own conversion of the same frames to bgra, in one run.

    bench/drawing/conversion_vs_ffmpeg.py [path/to/drawing_bench]

ffmpeg's conversion cost is the time of decoding the file with `-pix_fmt
bgra` less the time of decoding it alone (both to the null muxer, decoder
and filters on one thread each so the conversion cannot hide behind the
decode, best of several runs), divided by the frame count. The engine's
figure is drawing_bench's median time per frame (the decode is not in it;
libswscale's slice threads are).
"""
import json
import os
import subprocess
import sys
import tempfile
import time

FRAMES = 50


def best_time(command, runs=5):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "build", "bin", "drawing_bench")
    ours = json.loads(subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=5",
                                      "--benchmark_report_aggregates_only=true"], check=True, capture_output=True,
                                     text=True).stdout)
    times = {b["run_name"].split("/")[0]: b["real_time"] for b in ours["benchmarks"]
             if b.get("aggregate_name") == "median"}
    work = tempfile.mkdtemp(prefix="reelwick-drawing-peer-")
    cases = {
        "H264ToArgb": ("h264.mp4", ["-c:v", "libx264", "-pix_fmt", "yuv420p"]),
        "ProResToArgb": ("prores.mov", ["-c:v", "prores_ks", "-profile:v", "3"]),
    }
    print("%-14s %12s %14s %8s" % ("frame", "engine ms", "ffmpeg bgra ms", "ratio"))
    for name, (file, codec) in cases.items():
        path = os.path.join(work, file)
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                        "testsrc2=s=1920x1080:r=25:d=%g" % (FRAMES / 25.0), *codec, path], check=True)
        single = ["ffmpeg", "-v", "error", "-nostdin", "-threads", "1", "-i", path, "-filter_threads", "1"]
        decode = best_time([*single, "-f", "null", "-"])
        convert = best_time([*single, "-pix_fmt", "bgra", "-f", "null", "-"])
        peer = max(convert - decode, 1e-9) / FRAMES * 1000.0
        print("%-14s %12.2f %14.2f %8.2f" % (name, times[name], peer, times[name] / peer))
    for name in ("H264ToB64a", "ProResToB64a"):
        print("%-14s %12.2f" % (name, times[name]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
