#!/usr/bin/env python3
"""The analysis of a one-hour movie of 90,000 samples, beside ffprobe.

Makes the movie with the ffmpeg command (90,000 frames of 16x16 '2vuy' at 25
fps), then times `reelwick analysis FILE` (the whole tool: start-up, open,
description, the report) and `ffprobe -show_packets FILE` (a listing of
every packet) on it, alternating, and prints the median of each and their
ratio, and the report.

    bench/analysis/analysis_bench.py path/to/reelwick [runs]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def timed(command, env):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    return time.perf_counter() - start


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    tool = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory(prefix="analysis-bench-") as folder:
        movie = os.path.join(folder, "one_hour_25fps.mov")
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "color=size=16x16:rate=25", "-frames:v", "90000", "-c:v", "rawvideo", "-pix_fmt",
                        "uyvy422", "-tag:v", "2vuy", movie], check=True)
        env = dict(os.environ, REELWICK_PREF_DIR=os.path.join(folder, "prefs"))
        os.makedirs(env["REELWICK_PREF_DIR"])
        ours, peer = [], []
        for _ in range(runs):
            ours.append(timed([tool, "analysis", movie], env))
            peer.append(timed(["ffprobe", "-v", "error", "-show_packets", movie], env))
        report = subprocess.run([tool, "analysis", movie], check=True, capture_output=True, text=True, env=env)
        a, b = statistics.median(ours), statistics.median(peer)
        print(f"reelwick analysis: {a * 1000:.1f} ms   ffprobe -show_packets: {b * 1000:.1f} ms   ratio {a / b:.2f}")
        print(report.stdout.strip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
