#!/usr/bin/env python3
"""The tool's start-up and one file's `info`, on Debian's FFmpeg and on the
lean static one, against MediaInfo, all measured in one run.

    bench/startup/startup_bench.py [--tool build/bin/reelwick]
                                   [--lean-tool build-lean/bin/reelwick]
                                   [--runs 30] [--fixture tests/fixtures/dv_ntsc.mov]

The lean build is configured with -DREELWICK_LEAN_FFMPEG=ON (the engine on
the static FFmpeg of scripts/build-lean-ffmpeg); without --lean-tool, or
when that file does not exist, only the default build is measured.

Each case is a process of its own, run --runs times with the cases taken
in turn, so the machine's load falls on all of them alike; the table gives
the median wall time, the peak resident memory of the process (the largest
of the runs), the libraries the process maps, and the ratio of our time to
MediaInfo's `mediainfo FILE` (goal: <= 1.0, a host's start-up no dearer
than a describing tool's). It exits 0 when a goal is missed too.
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]


def measure(command):
    """Wall seconds and peak resident kilobytes of one run of command."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{' '.join(command)} failed")
    return elapsed, usage.ru_maxrss


def mapped_libraries(command):
    """The shared objects the process maps, as the dynamic loader lists
    them (the module, loaded with dlopen, and what it pulls in too)."""
    env = dict(os.environ, LD_DEBUG="files")
    result = subprocess.run(command, capture_output=True, text=True, env=env)
    names = set()
    for line in result.stderr.splitlines():
        if "file=" in line and ("needed by" in line or "dynamically loaded by" in line):
            names.add(line.split("file=", 1)[1].split()[0])
    return len(names)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", default=str(ROOT / "build/bin/reelwick"))
    parser.add_argument("--lean-tool", default=str(ROOT / "build-lean/bin/reelwick"))
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--fixture", default=str(ROOT / "tests/fixtures/dv_ntsc.mov"))
    options = parser.parse_args()

    cases = {}
    builds = [("Debian's FFmpeg", options.tool)]
    if options.lean_tool and os.path.exists(options.lean_tool):
        builds.append(("lean static FFmpeg", options.lean_tool))
    for label, tool in builds:
        cases[f"startup, {label}"] = [tool, "startup"]
        cases[f"info FILE, {label}"] = [tool, "info", options.fixture]
    cases["mediainfo FILE"] = ["mediainfo", options.fixture]

    times = {name: [] for name in cases}
    memory = {name: 0 for name in cases}
    for name, command in cases.items():  # one run each first, to warm the caches
        measure(command)
    for _ in range(options.runs):
        for name, command in cases.items():
            elapsed, peak = measure(command)
            times[name].append(elapsed)
            memory[name] = max(memory[name], peak)

    peer = statistics.median(times["mediainfo FILE"])
    print(f"{options.runs} runs of each, {pathlib.Path(options.fixture).name}; goal: ours / mediainfo <= 1.0")
    print(f"{'case':34} {'median':>9} {'peak RSS':>10} {'libraries':>9} {'/ mediainfo':>12}")
    for name, command in cases.items():
        median = statistics.median(times[name])
        print(f"{name:34} {median * 1000:7.1f} ms {memory[name] / 1024:7.1f} MB {mapped_libraries(command):9d} "
              f"{median / peer:12.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
