#!/usr/bin/env python3
"""The start timecodes cameras and other writers store, through the tool.

Files made here by libquicktime (any frame number and flags) and by the
ffmpeg command (-timecode): starts of 0, 255, 256 and 1864 hours, the last
drop-frame label of a day, one hour at 50, 60 and 59.94 frames per second,
and the 24-hour flag's wrap. For each, `reelwick timecode --json` reports
ffprobe's timecode tag (the host's drop-frame text has ';' for every
separator) in both the track and the start fields, the definition's time
scale and frame duration, and `reelwick analysis` shows the same start in
its timecode block.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

TOOL = os.environ["REELWICK_TOOL"]
LQT_WRITE = os.environ["REELWICK_LQT_WRITE"]
WORK = tempfile.TemporaryDirectory(prefix="timecode-tool-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK.name, "prefs"))
os.makedirs(ENV["REELWICK_PREF_DIR"])
failures = []


def hours25(h):
    return h * 3600 * 25


# (name, writer arguments, the start the host is told, time scale, frame duration)
LQT = [
    ("zero", (25, 1, 25, 0, 0), "00:00:00:00", 25, 1),
    ("255 hours", (25, 1, 25, 0, hours25(255)), "255:00:00:00", 25, 1),
    ("256 hours", (25, 1, 25, 0, hours25(256)), "256:00:00:00", 25, 1),
    ("1864 hours", (25, 1, 25, 0, ((1864 * 60 + 8) * 60 + 6) * 25 + 10), "1864:08:06:10", 25, 1),
    ("1864 hours, 24-hour flag", (25, 1, 25, 2, ((1864 * 60 + 8) * 60 + 6) * 25 + 10), "16:08:06:10", 25, 1),
    ("29.97 drop-frame day end", (30000, 1001, 30, 1, 2589407), "23;59;59;29", 30000, 1001),
    ("50 fps", (50, 1, 50, 0, 180000), "01:00:00:00", 50, 1),
    ("60 fps", (60, 1, 60, 0, 216000), "01:00:00:00", 60, 1),
    ("59.94 drop-frame", (60000, 1001, 60, 1, 215784), "01;00;00;00", 60000, 1001),
    ("25 fps", (25, 1, 25, 0, hours25(10)), "10:00:00:00", 25, 1),
]
# (name, rate, -timecode, the start the host is told)
FFMPEG = [
    ("ffmpeg 50 fps", "50", "01:00:00:00", "01:00:00:00"),
    ("ffmpeg 60 fps", "60", "01:00:00:00", "01:00:00:00"),
    ("ffmpeg 59.94 drop-frame", "60000/1001", "01:00:00;00", "01;00;00;00"),
    ("ffmpeg 1864 hours", "25", "1864:08:06:10", "1864:08:06:10"),
    ("ffmpeg 29.97 drop-frame day end", "30000/1001", "23:59:59;29", "23;59;59;29"),
]


def check(name, what, ok, detail=""):
    if not ok:
        failures.append(f"{name}: {what}: {detail}")


def tool(*args):
    run = subprocess.run([TOOL, *args], capture_output=True, text=True, env=ENV)
    if run.returncode != 0:
        raise RuntimeError(f"reelwick {' '.join(args)}: exit {run.returncode}: {run.stderr.strip()}")
    return run.stdout


def probe_start(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "d:0", "-show_entries",
                          "stream_tags=timecode", "-of", "default=noprint_wrappers=1:nokey=1", path],
                         capture_output=True, text=True, check=True).stdout
    return out.strip()


def definition(path):
    """Time scale and frame duration as the file's timecode description states them."""
    data = open(path, "rb").read()
    at = data.find(b"stsd")
    # 'stsd', version and flags, entry count, the entry's size: its type.
    while at >= 0 and data[at + 16:at + 20] != b"tmcd":
        at = data.find(b"stsd", at + 4)
    if at < 0:
        return None
    # After the type: reserved (6), data reference index (2), reserved (4), flags (4), then the two.
    base = at + 20 + 6 + 2 + 4 + 4
    return int.from_bytes(data[base:base + 4], "big"), int.from_bytes(data[base + 4:base + 8], "big")


def check_file(name, path, start):
    peer = probe_start(path)
    check(name, "ffprobe's tag", peer.replace(";", ":") == start.replace(";", ":"), f"ffprobe {peer}, expected {start}")
    check(name, "drop-frame marks", (";" in peer) == (";" in start), peer)
    answer = json.loads(tool("timecode", path, "--json"))
    scale, duration = definition(path)
    expected = {"result": 0, "startText": start, "startTimeScale": scale, "startFrameDuration": duration,
                "trackStartText": start, "trackTimeScale": scale, "trackFrameDuration": duration}
    got = {key: answer[key] for key in expected}
    check(name, "timecode", got == expected, f"{got} against {expected}")
    report = tool("analysis", path)
    shown = re.findall(r"Start Time = ([^\r\n]*)", report)
    check(name, "analysis start", shown == [start], f"{shown} against {start}")


def main():
    for name, (scale, duration, fps, flags, frame), start, want_scale, want_duration in LQT:
        path = os.path.join(WORK.name, "lqt.mov")
        subprocess.run([LQT_WRITE, "timecode", path, str(scale), str(duration), str(fps), str(flags), str(frame)],
                       check=True, capture_output=True)
        check(name, "written definition", definition(path) == (want_scale, want_duration), definition(path))
        try:
            check_file(name, path, start)
        except Exception as error:
            failures.append(f"{name}: {error}")
    for name, rate, text, start in FFMPEG:
        path = os.path.join(WORK.name, "ffmpeg.mov")
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                        f"color=c=gray:s=32x32:r={rate}:d=0.1", "-c:v", "mpeg4", "-timecode", text, path], check=True)
        try:
            check_file(name, path, start)
        except Exception as error:
            failures.append(f"{name}: {error}")
    for failure in failures:
        print(failure)
    print(f"{len(LQT) + len(FFMPEG)} files, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
