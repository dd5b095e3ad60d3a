#!/usr/bin/env python3
"""The analysis, sample table and timecode a host gets, against ffprobe.

For every fixture (the ffmpeg-made ones, those of the other writers —
GStreamer, libquicktime, and the files exiftool and AtomicParsley tagged —
and the timecode fixtures), through the reelwick tool:

- analysis: the track counts equal ffprobe's stream counts by type (video,
  audio, 'tmcd' data); each video track's average frame rate equals ffprobe's
  avg_frame_rate to two decimals; the frame-duration lines equal the
  histogram of ffprobe's packet durations (in the movie's time scale) after
  the report's two merges, printed as the report prints fractions; each
  description's frame size, and each sound description's sample size (for
  PCM), channels and rate, equal ffprobe's;
- analysis, again: where every frame of the first video stream lasts as
  long, its track's length in frames is ffprobe's packet count (a raw PAL DV
  stream counts its frames in 1/25 s while its movie counts 800 a second);
  besides the fixtures, files made here with ffmpeg: a 150-frame raw PAL DV
  stream, and frames of 33 ms at a time scale of 16000 (33/1000ths);
- sampletable: one entry per packet of the first video stream, with its size
  and key flag, and the duration in frames the description's frame rate
  gives;
- timecode: the start and reel name of the timecode track equal ffprobe's
  timecode and reel_name tags and MediaInfo's first-frame timecode and
  title, and the reel name exiftool's (exiftool 12.57 reads no start);
  files without one answer 12;
- settimecode, then timecode: what was written reads back.

Comparisons that fail through a fault being mended elsewhere are listed in
tests/support/known-faults.txt.
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import known_faults  # noqa: E402  (found through the path above)

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
TIMECODE_FIXTURES = os.environ["REELWICK_TIMECODE_FIXTURES"]
WORK = tempfile.TemporaryDirectory(prefix="analysis-tool-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK.name, "prefs"))
os.makedirs(ENV["REELWICK_PREF_DIR"])
CHECKS = known_faults.Checks("analysis")
skipped = []

# The plug-in sets a movie's time scale to its finest video media scale,
# doubled until it reaches this.
MINIMUM_MOVIE_SCALE = 600


def check(name, what, ok, detail=""):
    return CHECKS.check(name, what, ok, detail)


def tool(*args, check_exit=True):
    run = subprocess.run([TOOL, *args], capture_output=True, text=True, env=ENV)
    if check_exit and run.returncode != 0:
        raise RuntimeError(f"reelwick {' '.join(args)}: exit {run.returncode}: {run.stderr.strip()}")
    return run.stdout


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_packets", "-of", "json", path],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def fixture_files():
    found = []
    # The description's variable-rate movies show durations the merges act on.
    described = os.path.join(FIXTURES, "..", "describe", "fixtures")
    writers = (os.path.join(FIXTURES, sub) for sub in ("gstreamer", "libquicktime", "tagged"))
    for folder in (FIXTURES, *writers, TIMECODE_FIXTURES, described):
        for pattern in ("*.mov", "*.mp4", "*.m4a", "*.3gp", "*.dv"):
            found += glob.glob(os.path.join(folder, pattern))
    return sorted(found)


def reduce_rate(m, f):
    if f == 2997:
        return m, f
    for d in range(2, 30):
        while m != 0 and f != 0 and m % d == 0 and f % d == 0:
            m //= d
            f //= d
    return m, f


def duration_text(m, f):
    """A duration of m units at scale f as the report's four pieces read: the
    fraction m/f reduced, never cut (528/16000 reads 33/1000)."""
    if f != 2997:
        if m % 20 == 0 and f % 20 == 0:
            m, f = m // 20, f // 20
        elif m % 24 == 0 and f % 24 == 0:
            m, f = m // 24, f // 24
    m, f = reduce_rate(m, f)
    plural = "s" if m >= 2 else ""
    if f == 30000 and m % 1001 == 0:
        return f"{m // 1001}/29.97th"
    if f == 1:
        return f"{m}/second{plural}"
    if f == 2997 and m % 100 == 0:
        return f"{m // 100}/29.97th"
    return f"{m}/{f}th{plural}"


def merged(histogram):
    """The report's merges over [duration, count] pairs in first-met order."""
    entries = [list(e) for e in histogram]
    if not entries:
        return []
    dominant = max(range(len(entries)), key=lambda i: (entries[i][1], -i))
    value = entries[dominant][0]
    near = value * 15 // 100
    for i in reversed(range(len(entries))):
        if i != dominant and abs(entries[i][0] - value) <= near:
            entries[dominant][1] += entries[i][1]
            del entries[i]
            if i < dominant:
                dominant -= 1
    rare = entries[dominant][1] // 1000
    i = 0
    while i < len(entries):
        if i != dominant and entries[i][0] // 2 == value and entries[i][1] <= rare:
            entries[dominant][1] += entries[i][1]
            del entries[i]
            if i < dominant:
                dominant -= 1
            continue
        i += 1
    return sorted(entries, key=lambda e: e[0])


def video_media_scales(path):
    """The time scales of the engine's video media, in track order: ffprobe
    states durations in its own time base where a container has no scale
    (raw DV), so the movie's scale is taken from the engine."""
    scales, kind = [], None
    for line in tool("tracks", path).splitlines():
        found = re.match(r"track \d+: id \d+, '(....)'", line)
        if found:
            kind = found.group(1)
        found = re.match(r"\s+media: time scale (\d+)", line)
        if found and kind == "vide":
            scales.append(int(found.group(1)))
    return scales


def movie_scale_of(scales):
    scale = max(scales)
    while scale < MINIMUM_MOVIE_SCALE:
        scale *= 2
    return scale


def units(duration, time_base, scale):
    """A duration in ffprobe's time base as units of `scale`, rounded."""
    num, den = (int(x) for x in time_base.split("/"))
    return (int(duration) * num * scale * 2 + den) // (2 * den)


def fraction(text):
    n, d = text.split("/")
    return int(n) / int(d)


def check_analysis(name, path, info, streams, packets):
    report = tool("analysis", path, "--time-format", "frames")
    video = [s for s in streams if s["codec_type"] == "video"]
    audio = [s for s in streams if s["codec_type"] == "audio"]
    timecode = [s for s in streams if s.get("codec_tag_string") == "tmcd"]
    counts = re.search(r"Movie contains (\d+) video track\(s\), (\d+) audio track\(s\) and (\d+) timecode", report)
    if not check(name, "track counts", counts is not None, report[:200]):
        return
    check(name, "track counts by type", tuple(int(c) for c in counts.groups()) == (len(video), len(audio), len(timecode)),
          f"{counts.groups()} against ffprobe's {len(video)}, {len(audio)}, {len(timecode)}")

    rates = re.findall(r"Average frame rate is (\S+) fps", report)
    check(name, "a rate per video track", len(rates) == len(video), rates)
    for ours, stream in zip(rates, video):
        peer = fraction(stream["avg_frame_rate"])
        check(name, "average frame rate", abs(float(ours) - peer) < 0.0051, f"{ours} against {peer:.4f}")

    if video:
        scales = video_media_scales(path)
        movie_scale = movie_scale_of(scales)
        first = video[0]
        histogram = []
        for packet in packets:
            if packet["stream_index"] != first["index"] or "duration" not in packet:
                continue
            d = units(packet["duration"], first["time_base"], movie_scale)
            if movie_scale == 600 and d in (19, 21):
                d = 20
            if d < 1:
                continue
            for entry in histogram:
                if entry[0] == d:
                    entry[1] += 1
                    break
            else:
                histogram.append([d, 1])
        expected = [f"There {'are' if c > 1 else 'is'} {c} frame{'s' if c > 1 else ''} with a duration of "
                    f"{duration_text(d, movie_scale)}." for d, c in merged(histogram)]
        lines = re.findall(r"There (?:are|is) \d+ frames? with a duration of \S+?\.(?=\r|\n|$)", report)
        check(name, "frame-duration lines", lines == expected, f"{lines} against {expected}")

        # A track of frames that all last as long is as many frames long as
        # it has packets (one frame alone states no rate to count in).
        durations = {p.get("duration") for p in packets if p["stream_index"] == first["index"]}
        count = sum(1 for p in packets if p["stream_index"] == first["index"])
        lengths = re.findall(r"\nDuration is (\S+)\n", report)
        if len(durations) == 1 and count > 1 and lengths:
            check(name, "track length in frames", lengths[0] == str(count), f"{lengths[0]} against {count} packets")

    sizes = re.findall(r"Frame Size = (-?\d+) x (-?\d+)", report)
    check(name, "a frame size per video description", len(sizes) == len(video), sizes)
    for (w, h), stream in zip(sizes, video):
        check(name, "frame size", (int(w), int(h)) == (stream["width"], stream["height"]),
              f"{w}x{h} against {stream['width']}x{stream['height']}")

    blocks = re.findall(r"Format = (\d+) bit - (Mono|Stereo)\nRate = (\S+) Hz\nCompressor = ([^\n]*)\n", report)
    check(name, "a block per sound description", len(blocks) == len(audio), blocks)
    for (bits, layout, rate, compressor), stream in zip(blocks, audio):
        check(name, "channels", (layout == "Mono") == (stream["channels"] == 1), f"{layout}, {stream['channels']}")
        want, why = known_faults.right_value(name, "sample rate", float(stream["sample_rate"]))
        check(name, "sample rate", float(rate) == float(want),
              f"{rate} against {want}" + (f" (ffprobe reads {stream['sample_rate']}: {why})" if why else ""))
        if stream["codec_name"].startswith("pcm_"):
            check(name, "sample size", int(bits) == stream["bits_per_sample"],
                  f"{bits} against {stream['bits_per_sample']}")
        check(name, "a compressor name", compressor.strip() != "", compressor)


def check_sample_table(name, path, info, streams, packets):
    table = json.loads(tool("sampletable", path, "--json"))
    video = [s for s in streams if s["codec_type"] == "video"]
    if not video:
        check(name, "no video: answer 1", table["result"] == 1 and not table["entries"], table)
        return
    first = video[0]
    ours = table["entries"]
    theirs = [p for p in packets if p["stream_index"] == first["index"]]
    if not check(name, "one entry per packet", len(ours) == len(theirs), f"{len(ours)} against {len(theirs)}"):
        return
    scales = video_media_scales(path)
    media_scale, movie_scale = scales[0], movie_scale_of(scales)
    # The frame duration counts in the movie's scale (1 when the file states
    # no rate), converted to the media's.
    frame = info.get("frameDuration", 1)
    step = (frame * media_scale * 2 + movie_scale) // (2 * movie_scale)
    for i, (entry, packet) in enumerate(zip(ours, theirs)):
        check(name, f"sample {i + 1} size", entry["size"] == int(packet["size"]), f"{entry} against {packet['size']}")
        check(name, f"sample {i + 1} sync", entry["sync"] == ("K" in packet["flags"]), f"{entry} against {packet['flags']}")
        if "duration" in packet and step > 0:
            frames = (units(packet["duration"], first["time_base"], media_scale) + step // 2) // step
            check(name, f"sample {i + 1} frames", entry["frames"] == frames, f"{entry} against {frames}")


def colons(text):
    return text.replace(";", ":")


def check_timecode(name, path, streams):
    answer = json.loads(tool("timecode", path, "--json"))
    tracks = [s for s in streams if s.get("codec_tag_string") == "tmcd"]
    if not tracks:
        check(name, "no timecode track: answer 12", answer["result"] == 12, answer)
        check(name, "no track start", answer["trackStartText"] == "", answer)
        return
    tags = tracks[0].get("tags", {})
    start = answer["trackStartText"]
    check(name, "timecode result", answer["result"] == 0, answer)
    check(name, "start timecode", colons(start) == colons(tags.get("timecode", "")), f"{start} against {tags}")
    check(name, "drop-frame numbering", (";" in start) == (";" in tags.get("timecode", "")), start)
    check(name, "reel name", answer["trackReelName"] == tags.get("reel_name", ""), f"{answer} against {tags}")
    check(name, "start fields from the track", answer["startText"] == start and
          answer["startTimeScale"] == answer["trackTimeScale"] and answer["reelName"] == answer["trackReelName"],
          answer)
    # MediaInfo's reading of the same track, and exiftool's reel name.
    other = mediainfo_timecode(path)
    if check(name, "MediaInfo finds the timecode", other is not None, "no timecode in MediaInfo's tracks"):
        first, title = other
        want, why = known_faults.right_value(name, "MediaInfo start timecode", first)
        check(name, "start timecode as MediaInfo", colons(start) == colons(want),
              f"{start} against {want}" + (f" (MediaInfo reads {first}: {why})" if why else ""))
        # MediaInfo gives the track's name, or the reel's when it has one.
        if tags.get("reel_name"):
            check(name, "reel name as MediaInfo", answer["trackReelName"] == title, f"{answer} against {title!r}")
    reel = exiftool_reel(path)
    check(name, "reel name as exiftool", answer["trackReelName"] == (reel or ""), f"{answer} against {reel!r}")


def mediainfo_timecode(path):
    """MediaInfo's first timecode track: (first frame's timecode, title)."""
    run = subprocess.run(["mediainfo", "--Output=JSON", path], capture_output=True, text=True, check=True)
    for track in json.loads(run.stdout)["media"]["track"]:
        if track.get("@type") == "Other" and "TimeCode_FirstFrame" in track:
            return track["TimeCode_FirstFrame"], track.get("Title", "")
    return None


def exiftool_reel(path):
    """The reel name exiftool reads from the timecode description ('name'
    user data, which it calls OtherName); None when there is none."""
    run = subprocess.run(["exiftool", "-j", "-G1", "-a", "-OtherName", path], capture_output=True, text=True,
                         check=True)
    found = [v for k, v in json.loads(run.stdout)[0].items() if k.endswith(":OtherName")]
    return str(found[0]) if found else None


def check_written_timecode():
    cases = [("dv_pal.mov", "10:00:00:00", "25", "10:00:00:00", 25, 1),
             ("dv_ntsc.mov", "01;00;00;00", "30", "01;00;00;00", 2997, 100),
             ("h264_bframes.mp4", "00:00:51:10", "24", "00:00:51:10", 24, 1)]
    for fixture, start, rate, read, scale, duration in cases:
        name = f"settimecode {fixture} {start}"
        path = os.path.join(WORK.name, "written-" + fixture)
        shutil.copyfile(os.path.join(FIXTURES, fixture), path)
        # A 24 timecode on the 25 frames a second movie is not its rate:
        # written all the same, as asked.
        force = ("--force",) if fixture == "h264_bframes.mp4" else ()
        tool("settimecode", path, "--start", start, "--rate", rate, "--reel", "TAPE7", "--comment", "second take",
             "--app-type", "2", *force)
        answer = json.loads(tool("timecode", path, "--json"))
        expected = {"result": 0, "startText": read, "startTimeScale": scale, "startFrameDuration": duration,
                    "trackStartText": read, "trackTimeScale": scale, "trackFrameDuration": duration,
                    "reelName": "TAPE7", "trackReelName": "TAPE7", "comment": "second take"}
        check(name, "read back", answer == expected, f"{answer} against {expected}")
        streams = probe(path)["streams"]
        tags = next((s.get("tags", {}) for s in streams if s.get("codec_tag_string") == "tmcd"), {})
        check(name, "ffprobe reads the same", colons(tags.get("timecode", "")) == colons(read), tags)


def check_command_lines():
    """Wrong command lines exit 2, files that are not movies exit 1 and files
    that are not there exit 3, each with a message naming the command."""
    readme = os.path.join(FIXTURES, "README.md")
    cases = [(["timecode"], 2), (["analysis", "a.mov", "b.mov"], 3), (["sampletable", "--bogus", "a.mov"], 2),
             (["analysis", readme, "--time-format", "clock@0"], 2), (["analysis", readme, "--time-format"], 2),
             (["timecode", readme], 1), (["analysis", readme], 1), (["sampletable", readme], 1)]
    for args, code in cases:
        run = subprocess.run([TOOL, *args], capture_output=True, text=True, env=ENV)
        check(" ".join(args), "exit code", run.returncode == code, f"{run.returncode}: {run.stderr.strip()}")
        check(" ".join(args), "message", run.stderr.startswith(f"reelwick {args[0]}: "), run.stderr)


def made_files():
    """Files made here, where no fixture shows the case: ffmpeg's raw PAL DV
    stream of 6 seconds (150 frames), and frames of 33 ms in a media of
    scale 16000 (the movie takes the media's scale)."""
    dv = os.path.join(WORK.name, "pal_150_frames.dv")
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                    "testsrc=size=720x576:rate=25", "-frames:v", "150", "-c:v", "dvvideo", "-pix_fmt", "yuv420p",
                    "-f", "dv", dv], check=True)
    fine = os.path.join(WORK.name, "scale_16000_33ms.mov")
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=1000/33",
                    "-frames:v", "30", "-c:v", "mpeg4", "-video_track_timescale", "16000", fine], check=True)
    return [dv, fine]


def check_made_files(dv, fine):
    """What the made files show, spelled out beside the general checks."""
    report = tool("analysis", dv, "--time-format", "clock@25")
    check("raw PAL DV", "150 frames of 1/25", "There are 150 frames with a duration of 1/25th." in report, report)
    check("raw PAL DV", "6 seconds long", "\nDuration is 0:00:06:00\n" in report, report)
    report = tool("analysis", fine, "--time-format", "frames")
    check("scale 16000", "33/1000ths", "There are 30 frames with a duration of 33/1000ths." in report, report)
    check("scale 16000", "30 frames long", "\nDuration is 30\n" in report, report)


def main():
    made = made_files()
    files = fixture_files() + made
    for path in files:
        name = os.path.basename(path) if path in made else os.path.relpath(path, FIXTURES)
        try:
            # A file the plug-in will not offer (sound too slow to play) is
            # closed again by its description: a host asks nothing more of it.
            info = json.loads(tool("info", path, "--record", "--json", check_exit=False))
            # (No decoder for the picture is a fault, not a refusal.)
            check(name, "a decoder for the picture", info["result"] != 9, info)
            if info["result"] not in (0, 18, 19):
                skipped.append(name)
                continue
            peer = probe(path)
            check_analysis(name, path, info, peer["streams"], peer.get("packets", []))
            check_sample_table(name, path, info, peer["streams"], peer.get("packets", []))
            check_timecode(name, path, peer["streams"])
        except Exception as error:  # a tool that fails is a failure of this file, not of the run
            check(name, "the tool and the peers run", False, error)
    check_made_files(*made)
    check_written_timecode()
    check_command_lines()
    failures = CHECKS.finish()
    for failure in failures:
        print(failure)
    print(f"{len(files)} files ({len(skipped)} not offered by the plug-in: {', '.join(skipped)}), "
          f"{len(failures)} failures")
    return 1 if failures or not files else 0


if __name__ == "__main__":
    sys.exit(main())
