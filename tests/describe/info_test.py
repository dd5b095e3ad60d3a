#!/usr/bin/env python3
"""reelwick info against ffprobe on every shared fixture.

For each movie, MPEG-4 file and DV stream in the fixtures folder and its
subfolders of other writers (GStreamer, libquicktime, and the files exiftool
and AtomicParsley tagged), the tool describes the file as a host would
(--json) and the answers are compared with the ffprobe view stored beside
the file: picture size, frame rate, duration, codec four-character code,
channel count, sample rate and the sound's length in sample frames; and
with MediaInfo's: picture size and frame rate.

Comparisons that fail through a fault being mended elsewhere are listed in
tests/support/known-faults.txt.
"""
import glob
import json
import os
import subprocess
import sys
import tempfile
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import known_faults  # noqa: E402  (found through the path above)

TOOL = os.environ["REELWICK_TOOL"]
# The plug-in writes its rule files under the preference folder: keep them
# out of the user's.
PREFS = tempfile.TemporaryDirectory(prefix="describe-info-")
FIXTURES = os.environ["REELWICK_FIXTURES"]
CHECKS = known_faults.Checks("info")
check = CHECKS.check
# The fixture folders: the ffmpeg command's files, then those of the other
# writers.
FOLDERS = ("", "gstreamer", "libquicktime", "tagged")

def mediainfo_video(path):
    """MediaInfo's first video track: width, height and frame rate (a
    fraction, None when it gives none)."""
    run = subprocess.run(["mediainfo", "--Output=JSON", path], capture_output=True, text=True, check=True)
    for track in json.loads(run.stdout)["media"]["track"]:
        if track.get("@type") == "Video":
            rate = None
            if track.get("FrameRate_Num") and track.get("FrameRate_Den"):
                rate = Fraction(int(track["FrameRate_Num"]), int(track["FrameRate_Den"]))
            elif track.get("FrameRate"):
                rate = Fraction(track["FrameRate"])
            return int(track.get("Width", 0)), int(track.get("Height", 0)), rate
    return None


def describe(path, *extra):
    env = dict(os.environ)
    env["REELWICK_PREF_DIR"] = PREFS.name
    run = subprocess.run([TOOL, "info", path, "--record", "--json", *extra], capture_output=True, text=True, env=env)
    # A file the plug-in cannot describe still gets its line (its result
    # code, which the comparisons check).
    if run.returncode != 0 and not run.stdout.startswith("{"):
        raise RuntimeError(f"{path}: exit {run.returncode}: {run.stderr.strip()}")
    return json.loads(run.stdout)


def movie_time(path):
    """The movie's time scale and duration, as `reelwick tracks` prints them."""
    run = subprocess.run([TOOL, "tracks", path], capture_output=True, text=True)
    for line in run.stdout.splitlines():
        if line.startswith("movie: time scale "):
            words = line.replace(",", "").split()
            return int(words[3]), int(words[5])
    raise RuntimeError(f"{path}: no movie time scale in {run.stdout!r}")


def first(streams, kind):
    for s in streams:
        if s.get("codec_type") == kind:
            return s
    return None


def with_movie_user_data(source, target, items):
    """A copy of a movie (its movie box after the media data) with items
    added to the movie's user data."""
    data = bytearray(open(source, "rb").read())
    at, moov = 0, None
    while at + 8 <= len(data):
        size = int.from_bytes(data[at:at + 4], "big")
        if data[at + 4:at + 8] == b"moov":
            moov = (at, size)
        at += size
    assert moov is not None
    payload = b"".join((8 + len(p)).to_bytes(4, "big") + t + p for t, p in items)
    child, end = moov[0] + 8, moov[0] + moov[1]
    while child + 8 <= end:
        size = int.from_bytes(data[child:child + 4], "big")
        if data[child + 4:child + 8] == b"udta":
            data[child:child + 4] = (size + len(payload)).to_bytes(4, "big")
            data[child + size:child + size] = payload
            break
        child += size
    else:
        payload = (8 + len(payload)).to_bytes(4, "big") + b"udta" + payload
        data[end:end] = payload
    data[moov[0]:moov[0] + 4] = (moov[1] + len(payload)).to_bytes(4, "big")
    open(target, "wb").write(data)


def check_userdata():
    """reelwick userdata hands the 'Fiel' item over in the host's order."""
    with tempfile.TemporaryDirectory(prefix="describe-userdata-") as folder:
        movie = os.path.join(folder, "fiel.mov")
        with_movie_user_data(os.path.join(FIXTURES, "uncompressed_2vuy_sd.mov"), movie,
                             [(b"Fiel", bytes([0, 2, 0, 0, 0, 1])), (b"note", b"plain text")])
        env = dict(os.environ, REELWICK_PREF_DIR=PREFS.name)
        run = subprocess.run([TOOL, "userdata", movie, "Fiel"], capture_output=True, text=True, env=env)
        check("userdata", "Fiel", run.returncode == 0 and "02 00 01 00 00 00" in run.stdout, run.stdout + run.stderr)
        run = subprocess.run([TOOL, "userdata", movie, "note"], capture_output=True, text=True, env=env)
        check("userdata", "text", run.returncode == 0 and "plain text" in run.stdout, run.stdout + run.stderr)
        run = subprocess.run([TOOL, "userdata", movie, "none"], capture_output=True, text=True, env=env)
        check("userdata", "missing", run.returncode == 1 and "result 16" in run.stdout, run.stdout + run.stderr)


def check_file_manager():
    """The host's file manager suite hears of files whose frames must be
    decoded (fileRef, 0, 8), and not of files whose samples pass through."""
    env = dict(os.environ, REELWICK_PREF_DIR=PREFS.name)
    for name, told in (("prores_hq.mov", True), ("h264_bframes.mp4", True), ("dv_ntsc.mov", False),
                       ("aac_stereo.m4a", False)):
        run = subprocess.run([TOOL, "info", "--record", os.path.join(FIXTURES, name)], capture_output=True, text=True, env=env)
        line = "file manager told: fileRef 7, 0, 8"
        check(name, "file manager", run.returncode == 0 and ((line in run.stdout) == told), run.stdout + run.stderr)


def check_dvinfo():
    """reelwick dvinfo: the recording date and time of the first frame."""
    env = dict(os.environ, REELWICK_PREF_DIR=PREFS.name)
    for name, want, code in (("dv_ntsc.dv", "recorded: 2015-08-23 10:20:30", 0),
                             ("dv_pal.dv", "recorded: 2019-12-31 23:59:58", 0),
                             ("dv_ntsc.mov", "dv info result: 3", 1),  # the encoder wrote no date
                             ("aac_stereo.m4a", "dv info result: 5", 1)):
        run = subprocess.run([TOOL, "dvinfo", os.path.join(FIXTURES, name)], capture_output=True, text=True, env=env)
        check(name, "dvinfo", run.returncode == code and want in run.stdout, run.stdout + run.stderr)


def check_many(files, single):
    """Many files in one process, as a host importing a folder: one JSON
    line per file, in order, each what the file alone gives; a file that
    does not open gets its line and a failing exit, and those after it are
    still described."""
    env = dict(os.environ, REELWICK_PREF_DIR=PREFS.name)
    # (Files the plug-in cannot describe end the run with their own code.)
    files = [f for f in files if single[f].get("result") == 0]
    missing = os.path.join(FIXTURES, "no such file.mov")
    names = files[:len(files) // 2] + [missing] + files[len(files) // 2:]
    run = subprocess.run([TOOL, "info", "--record", "--json", *names], capture_output=True, text=True, env=env)
    check("many", "exit", run.returncode == 3 and "cannot open " + missing in run.stderr, run.stderr)
    lines = run.stdout.splitlines()
    check("many", "lines", len(lines) == len(names), f"{len(lines)} lines for {len(names)} files")
    for name, line in zip(names, lines):
        answer = json.loads(line)
        check(name, "many: file", answer.pop("file", None) == name, line)
        # A file that does not open says why, in the words of the message.
        want = ({"openResult": -43, "error": f"cannot open {name} (code -43: file not found)"} if name == missing
                else single[name])
        check(os.path.relpath(name, FIXTURES), "many: same as alone", answer == want, f"{answer} vs {want}")
    # The plain listing heads each file's part with its name, and what the
    # file manager was told belongs to the file it was told of alone.
    named = [os.path.join(FIXTURES, name) for name in ("prores_hq.mov", "dv_ntsc.mov", "h264_bframes.mp4")]
    run = subprocess.run([TOOL, "info", "--record", *named], capture_output=True, text=True, env=env)
    parts, heads = [], []
    for line in run.stdout.splitlines():
        if line.startswith("file: "):
            heads.append(line[len("file: "):])
            parts.append("")
        elif parts:
            parts[-1] += line + "\n"
    told = ["file manager told" in part for part in parts]
    check("many", "plain", run.returncode == 0 and heads == named and told == [True, False, True],
          run.stdout + run.stderr)


def main():
    # The ffmpeg command's files, then those of the second writer.
    files = sorted(
        f for folder in FOLDERS for pattern in ("*.mov", "*.mp4", "*.m4a", "*.3gp", "*.dv")
        for f in glob.glob(os.path.join(FIXTURES, folder, pattern)))
    if not files:
        print("no fixtures found", file=sys.stderr)
        return 1
    single = {}
    for path in files:
        name = os.path.relpath(path, FIXTURES)
        with open(path + ".ffprobe.json") as f:
            probe = json.load(f)
        info = describe(path)
        single[path] = info
        video = first(probe["streams"], "video")
        audio = first(probe["streams"], "audio")
        if not check(name, "result", info["result"] == 0, info):
            continue
        check(name, "hasPicture", info["hasPicture"] == (video is not None), info)
        if video is not None:
            check(name, "size", (info.get("width"), info.get("height")) == (video["width"], video["height"]),
                  f'{info.get("width")}x{info.get("height")} vs {video["width"]}x{video["height"]}')
            rate = Fraction(video["r_frame_rate"])
            if info.get("frameRateKnown"):
                ours = Fraction(info["rateScale"], info["frameDuration"])
                # DV's 29.97 is 2997:100 in movies, 30000:1001 to ffprobe.
                check(name, "frame rate", abs(ours - rate) / rate < Fraction(1, 10000), f"{ours} vs {rate}")
                # The length in whole frames, against the stream's.
                frames = info["duration"] // info["frameDuration"]
                probed = int(video.get("nb_frames") or 0) or round(float(video["duration"]) * rate)
                check(name, "frames", frames == probed, f"{frames} vs {probed}")
            else:
                # The rate comes from the spacing of the first samples, so
                # only a movie of one frame may lack it (ffprobe takes that
                # frame's length instead); any other file without a rate is
                # a fault.
                frames = int(video.get("nb_frames") or 0)
                check(name, "no frame rate", frames == 1 and info.get("noFrameRate") is True,
                      f'{frames} frames, noFrameRate {info.get("noFrameRate")}')
            tag = video.get("codec_tag_string", "")
            if not tag.startswith("["):  # raw streams carry no tag
                check(name, "codec", info.get("codec") == tag, f'{info.get("codec")!r} vs {tag!r}')
            # MediaInfo, a second reader: the same size and rate.
            other = mediainfo_video(path)
            check(name, "MediaInfo finds the picture", other is not None, "no video track")
            if other is not None:
                width, height, other_rate = other
                check(name, "size as MediaInfo", (info.get("width"), info.get("height")) == (width, height),
                      f'{info.get("width")}x{info.get("height")} vs {width}x{height}')
                if info.get("frameRateKnown") and other_rate:
                    ours = Fraction(info["rateScale"], info["frameDuration"])
                    check(name, "frame rate as MediaInfo", abs(ours - other_rate) / other_rate < Fraction(1, 1000),
                          f"{ours} vs {other_rate}")
        if audio is not None and int(audio["sample_rate"]) >= 1000:
            check(name, "hasSound", info["hasSound"], info)
            check(name, "channels", info.get("channels") == audio["channels"], f'{info.get("channels")} vs {audio["channels"]}')
            rate_hz, why = known_faults.right_value(name, "sample rate", int(audio["sample_rate"]))
            check(name, "sample rate", info.get("sampleRate") == float(rate_hz),
                  f'{info.get("sampleRate")} vs {rate_hz}' + (f" (ffprobe reads {audio['sample_rate']}: {why})"
                                                              if why else ""))
            # The sound's length counts whole frames of the picture, so it
            # may run up to one frame past the stream's own.
            probed = round(float(audio["duration"]) * rate_hz)
            slack = 1
            if info.get("frameRateKnown"):
                slack += -(-rate_hz * info["frameDuration"] // info["rateScale"])
            frames = info.get("audioFrames", -1)
            # It is counted from the movie's duration, which a coarse movie
            # time scale (1/1800 s from GStreamer's muxers) rounds up to the
            # next unit: no more than that unit's share of frames over.
            scale, duration = movie_time(path)
            slack = max(slack, -(-duration * rate_hz // scale) - probed)
            check(name, "sample frames", probed - 1 <= frames <= probed + slack, f"{frames} vs {probed} (+{slack})")
        elif audio is None:
            check(name, "hasSound", not info["hasSound"], info)

    # A sequence past the first drops the picture only in split mode.
    two = os.path.join(FIXTURES, "two_sound_tracks.mov")
    info = describe(two, "--sequence", "1", "--multiple-sequences", "on")
    check("two_sound_tracks.mov", "sequence 1", info["result"] == 0 and info["hasPicture"], info)

    check_many(files, single)
    check_userdata()
    check_file_manager()
    check_dvinfo()

    failures = CHECKS.finish()
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{len(files)} files, {len(failures)} disagreements, {len(CHECKS.known)} known")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
