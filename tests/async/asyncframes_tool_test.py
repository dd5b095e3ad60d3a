#!/usr/bin/env python3
"""The frames the asynchronous importer hands a host, against ffmpeg.

For every fixture of both writers that the plug-in offers for asynchronous
reads (its stored frames are DV, '2vuy' or 'v210'), `reelwick asyncframes`
with one and with eight host threads, in sequential and in random order,
prints for each frame the hash ffmpeg's `-c copy -f framemd5` gives the
stored packet, and the same lines as the synchronous `reelwick frames`.
Files whose frames are drawn are refused with a clear message, and the
command's options are checked.
"""
import glob
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from framemd5 import peer_packet_hashes  # noqa: E402  (found through the path above)
import known_faults  # noqa: E402

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
WORK = tempfile.TemporaryDirectory(prefix="asyncframes-tool-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK.name, "prefs"))
os.makedirs(ENV["REELWICK_PREF_DIR"])
# Under ThreadSanitizer a process waits a second at exit for threads still
# running; the reader's completion thread always is, idle, and the second
# for each of the many runs below would buy nothing.
ENV["TSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("TSAN_OPTIONS"), "atexit_sleep_ms=0"]))
EXTENSIONS = (".mov", ".mp4", ".m4v", ".m4a", ".3gp", ".3g2", ".qt", ".dv")
# What must be among the files played: every writer's DV, '2vuy' and 'v210'.
EXPECTED = {"dv_ntsc.mov", "dv_pal.mov", "dv_ntsc.dv", "dv_pal.dv", "dv50_ntsc.mov", "dvcprohd_1080i50.mov",
            "uncompressed_2vuy_sd.mov", "v210_sd.mov", "gstreamer/dv_qtmux.mov", "gstreamer/uyvy_qtmux.mov",
            "gstreamer/v210_qtmux.mov", "libquicktime/dv_ntsc_lqt.mov", "libquicktime/dv_pal_lqt.mov",
            "libquicktime/2vuy_lqt.mov", "libquicktime/v210_lqt.mov", "libquicktime/tc_2997_df_lqt.mov"}
# The fixture folders: the ffmpeg command's files, then those of the other
# writers.
FOLDERS = ("", "gstreamer", "libquicktime", "tagged")
CHECKS = known_faults.Checks("asyncframes")


def check(name, what, ok, detail=""):
    return CHECKS.check(name, what, ok, detail)


def tool(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, env=ENV)


def lines(output):
    """(frame, ticks, size, md5) of each framemd5-style line, in printed order."""
    out = []
    for line in output.splitlines():
        if line.startswith("#"):
            continue
        parts = [p.strip() for p in line.split(",")]
        out.append((int(parts[1]), int(parts[2]), int(parts[4]), parts[5]))
    return out


def check_file(path, played):
    name = os.path.relpath(path, FIXTURES)
    first = tool("asyncframes", path)
    if first.returncode != 0:
        if "not offered for asynchronous reads" in first.stderr or "has no picture" in first.stderr:
            return
        check(name, "asyncframes", False, first.stderr.strip())
        return
    played.add(name)
    peer = peer_packet_hashes(path)
    synchronous = tool("frames", path)
    check(name, "frames", synchronous.returncode == 0, synchronous.stderr.strip())
    check(name, "the same lines as the frames command", first.stdout == synchronous.stdout)
    header = [line for line in first.stdout.splitlines() if line.startswith("#")]
    check(name, "framemd5 header", header[:3] == ["#format: frame checksums", "#version: 2", "#hash: MD5"], header)
    for threads in ("1", "8"):
        for order in ("sequential", "random"):
            run = tool("asyncframes", path, "--threads", threads, "--order", order, "--window", "3")
            what = f"{threads} threads, {order}"
            if not check(name, what, run.returncode == 0, run.stderr.strip()):
                continue
            ours = lines(run.stdout)
            frames = sorted(ours)
            check(name, f"{what}: every frame once", [f[0] for f in frames] == list(range(len(peer))),
                  f"{len(frames)} frames for {len(peer)} packets")
            if order == "random":
                check(name, f"{what}: shown out of order", [f[0] for f in ours] != list(range(len(ours))) or
                      len(ours) < 3)
            for (index, _, size, md5), (psize, pmd5) in zip(frames, peer):
                if not check(name, f"{what}: frame {index}", (size, md5) == (psize, pmd5),
                             f"{size} {md5} vs ffmpeg's {psize} {pmd5}"):
                    break
    print(f"{name}: {len(peer)} frames as ffmpeg's packets")


def check_commands():
    dv = os.path.join(FIXTURES, "dv_ntsc.mov")
    drawn = tool("asyncframes", os.path.join(FIXTURES, "h264_bframes.mp4"))
    check("asyncframes", "a drawn file is refused", drawn.returncode == 1 and
          "not offered for asynchronous reads" in drawn.stderr, drawn.stderr)
    missing = tool("asyncframes", os.path.join(WORK.name, "missing.mov"))
    check("asyncframes", "a missing file", missing.returncode == 3 and "cannot open" in missing.stderr, missing.stderr)
    for args in (["--window", "0"], ["--threads", "65"], ["--order", "backwards"], ["--window"], ["--colour", "1"],
                 []):
        run = tool("asyncframes", *([dv] if args != [] else []), *args)
        check("asyncframes", f"usage {args}", run.returncode == 2 and run.stderr.startswith("reelwick asyncframes:"),
              f"{run.returncode} {run.stderr.strip()}")
    listed = tool("help")
    check("help", "lists asyncframes", "asyncframes FILE" in listed.stdout)


def main():
    files = sorted(f for folder in FOLDERS for f in glob.glob(os.path.join(FIXTURES, folder, "*"))
                   if f.endswith(EXTENSIONS))
    played = set()
    for path in files:
        try:
            check_file(path, played)
        except subprocess.CalledProcessError as error:
            check(os.path.relpath(path, FIXTURES), "the tool and ffmpeg run", False, error)
    for name in sorted(EXPECTED):
        check(name, "played through the asynchronous importer", name in played)
    check_commands()
    failures = CHECKS.finish()
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(played)} files played, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
