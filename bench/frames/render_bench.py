#!/usr/bin/env python3
"""Every frame of a file drawn as the host gets it, against the ffmpeg
command's decode of the same file to bgra, in one run.

    bench/frames/render_bench.py [path/to/reelwick] [--runs N]

Makes three files with the ffmpeg command in a scratch folder (DV NTSC,
ProRes 422 HQ 1920x1080, H.264 1920x1080 with B-frames and a GOP of 50),
then times `reelwick frames F --format bgra --raw /dev/null` and
`ffmpeg -i F -f rawvideo -pix_fmt bgra -y /dev/null` on each, alternating,
and prints the medians and the ratio of ffmpeg's time to ours. The goal is
a ratio of at least 1.0: the tool, going through the host's frame requests,
is at least as fast as ffmpeg itself. A missed goal is printed, and the
script still exits 0.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GOAL = 1.0

# name, frames, ffmpeg arguments that make it
FILES = [
    ("DV NTSC", "dv.mov", 300,
     ["-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001", "-c:v", "dvvideo", "-pix_fmt", "yuv411p"]),
    ("ProRes 422 HQ 1080", "prores.mov", 100,
     ["-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-c:v", "prores_ks", "-profile:v", "3",
      "-pix_fmt", "yuv422p10le"]),
    ("H.264 1080 (B, GOP 50)", "h264.mov", 300,
     ["-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-c:v", "libx264", "-preset", "veryfast",
      "-bf", "3", "-g", "50", "-pix_fmt", "yuv420p"]),
]


def timed(command, env):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    return time.perf_counter() - start


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("tool", nargs="?", default=os.path.join(here, "..", "..", "build", "bin", "reelwick"))
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="reelwick-render-bench-")
    env = dict(os.environ, REELWICK_PREF_DIR=os.path.join(work, "prefs", "host", "app"))
    os.makedirs(env["REELWICK_PREF_DIR"])
    missed = 0
    try:
        print("%-24s %7s %12s %12s %8s   (median of %d, alternating; goal: ffmpeg / reelwick >= %.1f)" %
              ("file", "frames", "reelwick s", "ffmpeg s", "ratio", args.runs, GOAL))
        for label, name, frames, make in FILES:
            path = os.path.join(work, name)
            subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", *make, "-frames:v", str(frames), path],
                           check=True)
            ours_command = [args.tool, "frames", path, "--format", "bgra", "--raw", "/dev/null"]
            peer_command = ["ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "rawvideo", "-pix_fmt", "bgra",
                            "-y", "/dev/null"]
            # One untimed run of each brings the file into the page cache.
            timed(ours_command, env)
            timed(peer_command, env)
            ours, peer = [], []
            for _ in range(args.runs):
                ours.append(timed(ours_command, env))
                peer.append(timed(peer_command, env))
            a, b = statistics.median(ours), statistics.median(peer)
            ratio = b / a
            verdict = "met" if ratio >= GOAL else "MISSED"
            missed += ratio < GOAL
            print("%-24s %7d %12.3f %12.3f %8.2f   %s" % (label, frames, a, b, ratio, verdict))
        print("goal met on every file" if missed == 0 else "goal missed on %d file(s)" % missed)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
