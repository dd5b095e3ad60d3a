#!/usr/bin/env python3
"""Open and describe a movie of about 100,000 samples, beside ffprobe.

Makes the movie with the ffmpeg command (100,000 frames of 8x8 '2vuy' at
1000 fps, so the description also scans every sample for the frame table),
then times `reelwick info FILE --json` and `ffprobe -show_streams FILE` on
it, alternating, and prints the median of each and their ratio.

    bench/describe/describe_bench.py path/to/reelwick [runs]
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
    with tempfile.TemporaryDirectory(prefix="describe-bench-") as folder:
        movie = os.path.join(folder, "samples_100k.mov")
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "color=size=8x8:rate=1000", "-frames:v", "100000", "-c:v", "rawvideo", "-pix_fmt",
                        "uyvy422", "-tag:v", "2vuy", "-video_track_timescale", "1000", movie], check=True)
        env = dict(os.environ, REELWICK_PREF_DIR=os.path.join(folder, "prefs"))
        os.makedirs(env["REELWICK_PREF_DIR"])
        ours, peer = [], []
        for _ in range(runs):
            ours.append(timed([tool, "info", movie, "--json"], env))
            peer.append(timed(["ffprobe", "-v", "error", "-show_streams", movie], env))
        info = subprocess.run([tool, "info", movie, "--json"], check=True, capture_output=True, text=True, env=env)
        a, b = statistics.median(ours), statistics.median(peer)
        print(f"reelwick info: {a * 1000:.1f} ms   ffprobe -show_streams: {b * 1000:.1f} ms   ratio {a / b:.2f}")
        print(info.stdout.strip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
