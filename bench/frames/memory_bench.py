#!/usr/bin/env python3
"""Peak memory of drawing every frame of a file, 10,000 frames against 1,000.

    bench/frames/memory_bench.py [path/to/reelwick]

Makes two 320x240 H.264 files with the ffmpeg command (the same picture and
encoding, 1,000 and 10,000 frames), runs `reelwick frames F --format bgra
--raw /dev/null` on each and reads the child's maximum resident set from
os.wait4. Nothing the frame path keeps may grow with the frames drawn, so
the ratio of the two peaks should stay near 1 (goal <= 1.1). ffmpeg's own
peaks on the same files are printed beside them. A missed goal is printed,
and the script still exits 0.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

GOAL = 1.1
COUNTS = (1000, 10000)


def peak_kib(command, env):
    """The child's maximum resident set in KiB (Linux reports ru_maxrss so)."""
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(command, stdout=null, stderr=subprocess.PIPE, env=env)
        _, status, usage = os.wait4(child.pid, 0)
        errors = child.stderr.read().decode(errors="replace")
        child.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(command), errors.strip()))
    return usage.ru_maxrss


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("tool", nargs="?", default=os.path.join(here, "..", "..", "build", "bin", "reelwick"))
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="reelwick-memory-bench-")
    env = dict(os.environ, REELWICK_PREF_DIR=os.path.join(work, "prefs", "host", "app"))
    os.makedirs(env["REELWICK_PREF_DIR"])
    try:
        ours, peer = {}, {}
        for count in COUNTS:
            path = os.path.join(work, "h264_%d.mov" % count)
            subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                            "testsrc2=size=320x240:rate=25", "-frames:v", str(count), "-c:v", "libx264",
                            "-preset", "veryfast", "-pix_fmt", "yuv420p", "-bf", "3", "-g", "50", path], check=True)
            ours[count] = peak_kib([args.tool, "frames", path, "--format", "bgra", "--raw", "/dev/null"], env)
            peer[count] = peak_kib(["ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "rawvideo", "-pix_fmt",
                                    "bgra", "-y", "/dev/null"], env)
        small, large = COUNTS
        ratio = ours[large] / ours[small]
        print("H.264 320x240 as bgra: peak resident memory of the whole run")
        for count in COUNTS:
            print("%6d frames: reelwick %8d KiB   ffmpeg %8d KiB" % (count, ours[count], peer[count]))
        print("reelwick %d / %d frames: ratio %.2f   goal <= %.1f: %s   (ffmpeg's ratio %.2f)" %
              (large, small, ratio, GOAL, "met" if ratio <= GOAL else "MISSED", peer[large] / peer[small]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
