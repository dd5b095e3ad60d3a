#!/usr/bin/env python3
"""Audio extraction throughput of `reelwick audio` against `ffmpeg -f f32le`
on the same files, in one run, as ratios (reelwick time / ffmpeg time).

    bench/audio/extraction_throughput.py [path/to/reelwick] [--seconds N]

Both write 32-bit float samples of the whole sound to a file; each is timed
as the best of several runs. The files (PCM and AAC, stereo, 48 kHz) are made
with ffmpeg in a scratch folder.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time


def best_time(command, env, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("tool", nargs="?", default=os.path.join(here, "..", "..", "build", "bin", "reelwick"))
    parser.add_argument("--seconds", type=int, default=120, help="length of the test sound")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="reelwick-audio-bench-")
    env = dict(os.environ)
    env["REELWICK_PREF_DIR"] = os.path.join(work, "prefs", "host", "app")
    try:
        source = ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=%d" % args.seconds,
                  "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=%d" % args.seconds,
                  "-filter_complex", "[0][1]amerge=inputs=2[a]", "-map", "[a]"]
        files = {
            "PCM (sowt, .mov)": ("pcm.mov", ["-c:a", "pcm_s16le"]),
            "AAC (.m4a)": ("aac.m4a", ["-c:a", "aac", "-b:a", "160k"]),
        }
        print("%-18s %12s %12s %8s   (%d s of 48 kHz stereo, best of %d)" %
              ("file", "reelwick s", "ffmpeg s", "ratio", args.seconds, args.runs))
        for label, (name, codec) in files.items():
            path = os.path.join(work, name)
            subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", *source, *codec, path], check=True)
            ours = best_time([args.tool, "audio", path, "-o", os.path.join(work, "out.wav")], env, args.runs)
            peer = best_time(["ffmpeg", "-v", "error", "-nostdin", "-y", "-i", path, "-map", "0:a:0", "-f", "f32le",
                              os.path.join(work, "out.f32")], env, args.runs)
            print("%-18s %12.3f %12.3f %8.2f" % (label, ours, peer, ours / peer))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
