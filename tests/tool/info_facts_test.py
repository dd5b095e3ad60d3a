#!/usr/bin/env python3
"""`reelwick info --json` against ffprobe on the files of every writer the
fixtures hold (ffmpeg's, GStreamer's and whichever other corpora lie in
folders under tests/fixtures), plus files made here for what no fixture
has: a picture turned by its display matrix, and timecode tracks at 23.976
and 59.94 frames a second. All of them go through one `info` call, as a
script would ask; each answer's duration, frame count, frame rate (as a
fraction), picture size, codec, rotation, bit depth, channels, sample rate
and timecode must be ffprobe's."""
import glob
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import known_faults  # noqa: E402  (found through the path above)

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
WORK = tempfile.mkdtemp(prefix="reelwick-info-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK, "prefs", "host", "app"))
MOVIES = (".mov", ".mp4", ".m4a", ".m4v", ".3gp", ".3g2", ".qt", ".dv")


def tool(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, env=ENV, timeout=300)


def ffprobe(path):
    run = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", path],
                         capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def boxes(data, start, end):
    at = start
    while at + 8 <= end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        if size < 8:
            return
        yield kind, at, at + size
        at += size


def turned(source, path, a, b, c, d, tx, ty):
    """A copy of `source` whose video track header holds the matrix
    (a b; c d) with translation (tx, ty), in 16.16."""
    with open(source, "rb") as f:
        data = bytearray(f.read())
    moov = next(b for b in boxes(data, 0, len(data)) if b[0] == b"moov")
    trak = next(b for b in boxes(data, moov[1] + 8, moov[2]) if b[0] == b"trak")
    tkhd = next(b for b in boxes(data, trak[1] + 8, trak[2]) if b[0] == b"tkhd")
    payload = tkhd[1] + 8
    matrix = payload + (52 if data[payload] == 1 else 40)
    fixed = [a, b, 0, c, d, 0, tx, ty, 1 << 30]
    data[matrix:matrix + 36] = struct.pack(">9i", *[int(v) for v in fixed])
    with open(path, "wb") as f:
        f.write(data)


def made_files():
    """Files no fixture covers, made with ffmpeg."""
    made = []

    def make(name, *args):
        path = os.path.join(WORK, name)
        subprocess.run(["ffmpeg", "-v", "error", "-y", *args, path], check=True)
        made.append(path)
        return path

    plain = make("upright.mov", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=0.2", "-c:v", "mpeg4")
    one = 1 << 16
    # A phone held upright (turned a quarter clockwise), the other way, and
    # upside down.
    for name, matrix in (("turned_cw.mov", (0, one, -one, 0, 48 * one, 0)),
                         ("turned_ccw.mov", (0, -one, one, 0, 0, 64 * one)),
                         ("upside_down.mov", (-one, 0, 0, -one, 64 * one, 48 * one))):
        path = os.path.join(WORK, name)
        turned(plain, path, *matrix)
        made.append(path)
    make("tc_23976.mov", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=24000/1001:duration=0.5", "-c:v", "mpeg4",
         "-timecode", "00:59:59:20")
    make("tc_5994_df.mov", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=60000/1001:duration=0.2", "-c:v",
         "mpeg4", "-timecode", "00:00:59;56")
    make("tc_25_sound.mov", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=0.4", "-f", "lavfi", "-i",
         "sine=frequency=500:sample_rate=32000:duration=0.4", "-c:v", "mpeg4", "-c:a", "pcm_s24be",
         "-timecode", "10:00:00:00", "-shortest")
    return made


def fixture_files():
    """Every movie under tests/fixtures and the folders below it."""
    found = []
    for pattern in ("*", "*/*", "*/*/*"):
        for path in glob.glob(os.path.join(FIXTURES, pattern)):
            if os.path.isfile(path) and os.path.splitext(path)[1].lower() in MOVIES:
                found.append(path)
    return sorted(found)


def first(streams, kind):
    return next((s for s in streams if s.get("codec_type") == kind), None)


def peer_timecode(probe):
    for stream in probe["streams"]:
        if "timecode" in stream.get("tags", {}):
            return stream["tags"]["timecode"]
    return probe["format"].get("tags", {}).get("timecode")


def peer_rotation(stream):
    for side in stream.get("side_data_list", []):
        if "rotation" in side:
            return int(side["rotation"])
    return 0


class InfoAgainstFfprobe(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = fixture_files() + made_files()
        # A file the plug-in cannot describe gets its line too, with its
        # error; the exit code then says one failed.
        run = tool("info", "--json", *cls.files)
        cls.answers = {}
        for line in run.stdout.splitlines():
            answer = json.loads(line)
            cls.answers[answer["file"]] = answer
        tracks = tool("tracks", "--json", *cls.files)
        cls.movie_scale = {json.loads(l)["file"]: json.loads(l)["timeScale"] for l in tracks.stdout.splitlines()}

    def test_one_call_answers_every_file(self):
        self.assertGreaterEqual(len(self.files), 60)
        self.assertEqual(sorted(self.answers), sorted(self.files))
        writers = {os.path.dirname(f) for f in self.files}
        self.assertGreaterEqual(len(writers), 3, writers)

    def test_each_answer_is_ffprobes(self):
        checks = known_faults.Checks("info facts")
        for path in self.files:
            ours = self.answers[path]
            name = os.path.relpath(path, FIXTURES) if path.startswith(FIXTURES) else os.path.basename(path)
            check = lambda what, ok, detail="": checks.check(name, what, ok, detail)  # noqa: E731
            if not check("described", ours.get("result") == 0 and "error" not in ours, ours.get("error")):
                continue
            peer = ffprobe(path)
            raw_dv = ours.get("format_name") == "dv"
            video, sound = first(peer["streams"], "video"), first(peer["streams"], "audio")
            check("picture", ("video" in ours) == (video is not None), f"{'video' in ours} against {video}")
            check("sound", ("audio" in ours) == (sound is not None), f"{'audio' in ours} against {sound}")
            if video is not None and "video" in ours:
                self.check_picture(check, ours, video, raw_dv)
            if sound is not None and "audio" in ours:
                self.check_sound(check, name, path, ours, peer, sound, raw_dv)
            if raw_dv:
                # The plug-in reads timecode tracks and its own user data;
                # a raw DV stream's subcode timecode, which ffprobe shows,
                # reaches the host nowhere.
                check("timecode", "timecode" not in ours, ours.get("timecode"))
            else:
                check("timecode", ours.get("timecode") == peer_timecode(peer),
                      f"{ours.get('timecode')} against {peer_timecode(peer)}")
        failures = checks.finish()
        self.assertEqual(failures, [], "\n".join(failures))

    def check_picture(self, check, ours, stream, raw_dv):
        video = ours["video"]
        size, peer_size = (video["width"], video["height"]), (stream["width"], stream["height"])
        check("size", size == peer_size, f"{size} against {peer_size}")
        check("codec", video["codec_name"] == stream["codec_name"], f"{video['codec_name']} against {stream['codec_name']}")
        if stream["codec_tag_string"] != "[0][0][0][0]":  # a raw DV stream has no description to name it
            check("codec tag", video["codec_tag_string"] == stream["codec_tag_string"],
                  f"{video['codec_tag_string']} against {stream['codec_tag_string']}")
        check("rotation", video["rotation"] == peer_rotation(stream), f"{video['rotation']} against {peer_rotation(stream)}")
        check("pixel format", video.get("pix_fmt") == stream.get("pix_fmt"),
              f"{video.get('pix_fmt')} against {stream.get('pix_fmt')}")
        if "bits_per_raw_sample" in stream:
            check("bit depth", video.get("bits_per_raw_sample") == int(stream["bits_per_raw_sample"]),
                  f"{video.get('bits_per_raw_sample')} against {stream['bits_per_raw_sample']}")
        peer_rate = Fraction(stream["avg_frame_rate"]) if stream.get("avg_frame_rate", "0/0") != "0/0" else None
        if "r_frame_rate" not in video:
            # A one-frame movie: the plug-in gives the host no frame rate
            # (a still picture), and it lasts as long as its one frame.
            check("still", int(stream.get("nb_frames", 1)) == 1 and video["nb_frames"] == 1,
                  f"{video['nb_frames']} frames against {stream.get('nb_frames')}")
        elif raw_dv and peer_rate == Fraction(30000, 1001):
            # The engine's clock of a raw NTSC DV stream counts 2997 units
            # a second, 100 a frame, as a QuickTime DV movie does.
            check("rate", Fraction(video["r_frame_rate"]) == Fraction(2997, 100), video["r_frame_rate"])
        else:
            check("rate", Fraction(video["r_frame_rate"]) == peer_rate, f"{video['r_frame_rate']} against {peer_rate}")
            if "duration" in stream:
                peer_duration = float(stream["duration"])
                check("duration", abs(video["duration"] - peer_duration) <= 1e-6 and
                      abs(ours["duration"] - peer_duration) <= 1e-6, f"{video['duration']} against {peer_duration}")
        if "nb_frames" in stream:
            frames = int(stream["nb_frames"])
        elif peer_rate and "duration" in stream:
            frames = round(float(stream["duration"]) * peer_rate)
        else:
            frames = None
        if frames is not None:
            check("frames", video["nb_frames"] == frames and ours["nb_frames"] == frames,
                  f"{video['nb_frames']} against {frames}")
        if video.get("r_frame_rate"):
            check("decimal rate", abs(video["frame_rate"] - float(Fraction(video["r_frame_rate"]))) < 1e-9,
                  video["frame_rate"])

    def check_sound(self, check, name, path, ours, peer, stream, raw_dv):
        audio = ours["audio"]
        # The plug-in hands the host the first enabled sound track, with
        # the channels of the enabled tracks of the same coding after it;
        # ffprobe marks the enabled ones default.
        same = [s for s in peer["streams"] if s.get("codec_type") == "audio"
                and s.get("disposition", {}).get("default", 1) == 1 and s["codec_name"] == stream["codec_name"]]
        channels = sum(s["channels"] for s in same) if same else stream["channels"]
        check("channels", audio["channels"] == channels, f"{audio['channels']} against {channels}")
        rate, why = known_faults.right_value(name, "sample rate", int(stream["sample_rate"]))
        check("sample rate", audio["sample_rate"] == rate, f"{audio['sample_rate']} against {rate} {why}")
        if raw_dv:
            # ffmpeg's DV reader hands the frames' sound out as PCM; the
            # engine decodes it from the frames.
            check("sound codec", (audio["codec_name"], stream["codec_name"]) == ("dvaudio", "pcm_s16le"),
                  audio["codec_name"])
        else:
            check("sound codec", audio["codec_name"] == stream["codec_name"],
                  f"{audio['codec_name']} against {stream['codec_name']}")
            check("sound codec tag", audio["codec_tag_string"] == stream["codec_tag_string"],
                  f"{audio['codec_tag_string']} against {stream['codec_tag_string']}")
        check("bits", audio["bits_per_sample"] == stream.get("bits_per_sample", 0),
              f"{audio['bits_per_sample']} against {stream.get('bits_per_sample')}")
        # The sound's length: the plug-in counts it from the sound track's
        # duration in the movie's time units, rounded up to a whole frame
        # when there is a picture and then to a whole sample, so it may
        # pass ffprobe's by up to a frame and a unit, and never falls short
        # of it by more than a sample.
        if "duration" in stream:
            unit = 1 / self.movie_scale[path] if self.movie_scale.get(path) else 0
            frame = 1 / float(Fraction(ours["video"]["r_frame_rate"])) if "r_frame_rate" in ours.get("video", {}) else 0
            sample = 1 / audio["sample_rate"]
            peer_duration = float(stream["duration"])
            check("sound duration", peer_duration - sample - 1e-6 <= audio["duration"] <=
                  peer_duration + frame + unit + sample + 1e-6, f"{audio['duration']} against {peer_duration}")
        check("sound samples", abs(audio["duration"] - audio["sample_frames"] / audio["sample_rate"]) < 1e-9,
              f"{audio['duration']} against {audio['sample_frames']}")
        if "video" not in ours:
            check("sound-only duration", ours["duration"] == audio["duration"], ours["duration"])

    def test_made_files_say_what_they_were_made_with(self):
        by_name = {os.path.basename(f): self.answers[f] for f in self.files if f.startswith(WORK)}
        self.assertEqual([by_name[n]["video"]["rotation"] for n in ("upright.mov", "turned_cw.mov", "turned_ccw.mov",
                                                                    "upside_down.mov")], [0, -90, 90, -180])
        # The frames the host gets are the picture as shown.
        self.assertEqual((by_name["turned_cw.mov"]["video"]["frame_width"],
                          by_name["turned_cw.mov"]["video"]["frame_height"]), (48, 64))
        self.assertEqual((by_name["upside_down.mov"]["video"]["frame_width"],
                          by_name["upside_down.mov"]["video"]["frame_height"]), (64, 48))
        self.assertEqual(by_name["tc_23976.mov"]["timecode"], "00:59:59:20")
        self.assertEqual(by_name["tc_23976.mov"]["video"]["r_frame_rate"], "24000/1001")
        self.assertEqual(by_name["tc_5994_df.mov"]["timecode"], "00:00:59;56")
        # 12 frames at 59.94 drop-frame is 00:00:00;12 long.
        self.assertEqual(by_name["tc_5994_df.mov"]["duration_timecode"], "00:00:00;12")
        sound = by_name["tc_25_sound.mov"]["audio"]
        self.assertEqual((sound["codec_name"], sound["bits_per_sample"], sound["sample_rate"], sound["channels"]),
                         ("pcm_s24be", 24, 32000, 1))

    def test_the_record_is_kept_under_its_own_key(self):
        # The same record --record prints alone.
        path = os.path.join(FIXTURES, "timecode_df.mov")
        alone = json.loads(tool("info", path, "--record", "--json").stdout)
        self.assertEqual({"result": self.answers[path]["result"], **self.answers[path]["record"]}, alone)
        self.assertAlmostEqual(alone["rateScale"] * self.answers[path]["duration"], alone["duration"], places=6)

    def test_plain_form_speaks_in_units(self):
        run = tool("info", os.path.join(FIXTURES, "timecode_df.mov"))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("duration:     1.001 s, 00:00:01;00, 30 frames\n", run.stdout)
        self.assertIn("timecode:     01:00:00;00, reel REEL042\n", run.stdout)
        self.assertIn("frame rate:   29.97 fps (30000/1001)\n", run.stdout)
        self.assertNotIn("file manager", run.stdout)
        self.assertNotIn("rateScale", run.stdout)
        run = tool("info", os.path.join(FIXTURES, "pcm_5_1.mov"))
        self.assertIn("24 bits, 6 channels (5.1: L R C LFE Ls Rs), 48000 Hz, 24000 samples", run.stdout)

    def test_a_file_that_fails_gets_an_answer_with_its_error(self):
        missing = os.path.join(WORK, "missing.mov")
        junk = os.path.join(WORK, "junk.mov")
        with open(junk, "wb") as f:
            f.write(b"not a movie at all " * 50)
        good = os.path.join(FIXTURES, "dv_pal.mov")
        for files in ([missing], [junk], [good, missing, junk, good]):
            with self.subTest(files=[os.path.basename(f) for f in files]):
                run = tool("info", "--json", *files)
                answers = [json.loads(line) for line in run.stdout.splitlines()]
                self.assertEqual(len(answers), len(files), run.stdout)
                for path, answer in zip(files, answers):
                    if len(files) > 1:
                        self.assertEqual(answer["file"], path)
                    if path == good:
                        self.assertNotIn("error", answer)
                        continue
                    self.assertIn(path, answer["error"])
                    self.assertIn(answer["error"], run.stderr)
                    self.assertEqual(answer["openResult"], -43 if path == missing else -2048)
                # The exit code is the last failure's.
                self.assertEqual(run.returncode, 3 if files == [missing] else 1)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]])
