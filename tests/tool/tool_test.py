#!/usr/bin/env python3
"""The reelwick tool as users run it: exit codes, messages and output."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

TOOL = os.environ["REELWICK_TOOL"]


PREFS = tempfile.mkdtemp(prefix="reelwick-tool-")


def run(*args, env=None):
    full_env = dict(os.environ)
    # Start-up writes the rule files beside the preference folder.
    full_env["REELWICK_PREF_DIR"] = os.path.join(PREFS, "prefs", "host", "app")
    if env:
        full_env.update(env)
    return subprocess.run([TOOL, *args], capture_output=True, text=True, env=full_env, timeout=120)


class Startup(unittest.TestCase):
    def test_starts_the_plugin_and_prints_the_capabilities(self):
        result = run("startup")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("startup result: 0 (started)", result.stdout)
        self.assertIn("capabilities: +8=0 +48=1 +56=1 +68=1 +72=1", result.stdout)
        self.assertIn("shutdown result: 0", result.stdout)
        common = os.path.join(PREFS, "prefs", "Common")
        self.assertTrue(os.path.exists(os.path.join(common, "StratavueQTDepthRulesMk4.xml")))
        self.assertTrue(os.path.exists(os.path.join(common, "StratavueQTGammaRulesMk4.xml")))

    def test_bad_input_gets_a_clear_message(self):
        cases = [
            (("startup", "--app-type"), "--app-type needs a value"),
            (("startup", "--app-type", "x"), "--app-type needs a number"),
            (("startup", "--multiple-sequences", "maybe"), "takes on or off"),
            (("startup", "--bogus"), "unknown option --bogus"),
            (("frobnicate",), 'unknown command "frobnicate"'),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)

    def test_missing_module_and_debug_database_are_reported(self):
        result = run("startup", env={"REELWICK_PLUGIN": "/nonexistent/reelwick.so"})
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot load the plug-in module /nonexistent/reelwick.so", result.stderr)
        result = run("startup", env={"REELWICK_DEBUG_DB": "/nonexistent/db.txt"})
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot read the debug database file", result.stderr)

    def test_debug_database_file_is_loaded(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as db:
            db.write("# switches\nLegacyQTCodecsAndGamma=true\n")
        try:
            result = run("startup", env={"REELWICK_DEBUG_DB": db.name})
            self.assertEqual(result.returncode, 0, result.stderr)
        finally:
            os.unlink(db.name)


class Formats(unittest.TestCase):
    def test_lists_both_formats_then_the_end_of_the_list(self):
        result = run("formats")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("format 0: 'MooV'", result.stdout)
        self.assertIn("  extensions: mov 3gp 3g2 mp4 m4v m4a qt\n", result.stdout)
        self.assertIn("format 1: 'DV  '", result.stdout)
        self.assertIn("  extensions: dv\n", result.stdout)
        self.assertIn("end of list: code 301 at index 2", result.stdout)
        self.assertEqual(run("formats", "extra").returncode, 2)


class Console(unittest.TestCase):
    def test_lists_the_rule_sets_the_plugin_built(self):
        prefs = os.path.join(tempfile.mkdtemp(prefix="reelwick-console-"), "prefs", "host", "app")
        for name, heading in (("qt.listdeep", "QuickTime Deep Color Codecs"), ("qt.listgamma", None)):
            with self.subTest(name=name):
                result = run("console", name, "--prefs", prefs)
                self.assertEqual(result.returncode, 0, result.stderr)
                if heading:
                    self.assertIn(heading, result.stdout)
                self.assertRegex(result.stdout, r"Codec =\S+ +Vendor = ")
        # The listing comes from the rule files written beside the preferences.
        common = os.path.join(os.path.dirname(os.path.dirname(prefs)), "Common")
        self.assertTrue(os.path.exists(os.path.join(common, "StratavueQTDepthRulesMk4.xml")))

    def test_unknown_command_names_the_known_ones(self):
        result = run("console", "qt.nothing")
        self.assertEqual(result.returncode, 1)
        self.assertIn('no console command "qt.nothing"', result.stderr)
        self.assertIn("qt.listdeep", result.stderr)
        self.assertEqual(run("console").returncode, 2)


FIXTURES = os.environ["REELWICK_FIXTURES"]


class Inspectors(unittest.TestCase):
    def test_atoms_print_the_box_tree(self):
        result = run("atoms", os.path.join(FIXTURES, "dv_ntsc.mov"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"(?m)^'moov' offset \d+ size \d+$")
        self.assertRegex(result.stdout, r"(?m)^  'trak' offset \d+ size \d+$")
        # Offsets and sizes are the file's: the top-level boxes tile it.
        size = os.path.getsize(os.path.join(FIXTURES, "dv_ntsc.mov"))
        top = [tuple(map(int, m)) for m in __import__("re").findall(r"(?m)^'....' offset (\d+) size (\d+)$", result.stdout)]
        self.assertEqual(top[0][0], 0)
        for (offset, length), (next_offset, _) in zip(top, top[1:]):
            self.assertEqual(offset + length, next_offset)
        self.assertEqual(top[-1][0] + top[-1][1], size)

    def test_tracks_print_the_engines_view(self):
        result = run("tracks", os.path.join(FIXTURES, "two_sound_tracks.mov"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("3 tracks", result.stdout)
        self.assertEqual(result.stdout.count("'soun'"), 2)
        self.assertIn("descriptions 1: 'sowt'", result.stdout)

    def test_errors_name_the_file_and_the_code(self):
        result = run("tracks", "/nonexistent.mov")
        self.assertEqual(result.returncode, 3)
        self.assertIn("/nonexistent.mov: the movie engine answered (code -43: file not found)", result.stderr)
        # A file that is not a movie says so in words too.
        with tempfile.NamedTemporaryFile("wb", suffix=".mov", delete=False) as junk:
            junk.write(b"this is not a movie" * 100)
        try:
            result = run("info", junk.name)
            self.assertEqual(result.returncode, 1)
            self.assertIn("(code -2048: not a movie file)", result.stderr)
        finally:
            os.unlink(junk.name)
        self.assertEqual(run("atoms").returncode, 2)


class InspectorsJson(unittest.TestCase):
    # Files from two writers (FFmpeg's and GStreamer's muxers), with sound
    # whose edit hides priming, a timecode track and several sound tracks.
    TRACK_FILES = ["h264_bframes.mp4", "two_sound_tracks.mov", "timecode_df.mov", "dv_ntsc.mov", "aac_stereo.m4a",
                   "gstreamer/h264_qtmux.mov", "gstreamer/aac_5_1_mp4mux.m4a", "gstreamer/pcm_s24le_qtmux.mov",
                   "gstreamer/dv_qtmux.mov"]
    KINDS = {"vide": "video", "soun": "audio", "tmcd": "data"}

    def test_tracks_agree_with_ffprobe(self):
        import json
        for name in self.TRACK_FILES:
            path = os.path.join(FIXTURES, name)
            with self.subTest(file=name):
                result = run("tracks", path, "--json")
                self.assertEqual(result.returncode, 0, result.stderr)
                movie = json.loads(result.stdout)
                peer = json.loads(subprocess.run(
                    ["ffprobe", "-v", "error", "-show_entries",
                     "stream=index,codec_type,codec_tag_string,time_base,nb_frames,duration:stream_disposition=default",
                     "-of", "json", path],
                    capture_output=True, text=True, timeout=60).stdout)["streams"]
                self.assertEqual(len(movie["tracks"]), len(peer))
                for track, stream in zip(movie["tracks"], peer):
                    self.assertEqual(track["index"], stream["index"] + 1)
                    self.assertEqual(self.KINDS[track["type"]], stream["codec_type"])
                    self.assertEqual(track["codec"], stream["codec_tag_string"])
                    self.assertEqual(f"1/{track['timeScale']}", stream["time_base"])
                    self.assertEqual(track["samples"], int(stream["nb_frames"]))
                    # FFmpeg marks the streams of enabled tracks as default.
                    self.assertEqual(track["enabled"], stream["disposition"]["default"] == 1)
                    # ffprobe's duration is the edited one, in seconds: the
                    # track's, to within a tick of the movie's time scale.
                    seconds = track["trackDuration"] / movie["timeScale"]
                    self.assertAlmostEqual(seconds, float(stream["duration"]), delta=1.5 / movie["timeScale"])

    def test_atoms_nest_as_the_text_indents(self):
        import json
        import re
        for name in ("dv_ntsc.mov", "h264_bframes.mp4", "gstreamer/h264_qtmux.mov"):
            path = os.path.join(FIXTURES, name)
            with self.subTest(file=name):
                tree = json.loads(run("atoms", path, "--json").stdout)
                self.assertEqual(tree["result"], 0)
                flat = []

                def walk(boxes, depth, start, end):
                    # Children tile their parent from its payload on.
                    at = start
                    for box in boxes:
                        if at is not None:
                            self.assertGreaterEqual(box["offset"], at)
                        self.assertLessEqual(box["offset"] + box["size"], end)
                        flat.append((depth, box["type"], box["offset"], box["size"]))
                        walk(box["children"], depth + 1, box["offset"] + 8, box["offset"] + box["size"])
                        at = box["offset"] + box["size"]

                walk(tree["atoms"], 0, 0, os.path.getsize(path))
                text = run("atoms", path).stdout
                lines = [(len(m[0]) // 2, m[1], int(m[2]), int(m[3]))
                         for m in re.findall(r"(?m)^( *)'(....)' offset (\d+) size (\d+)", text)]
                self.assertEqual(flat, lines)
                self.assertIn("moov", [box["type"] for box in tree["atoms"]])

    def test_user_data_items_as_text_or_hex(self):
        import json
        folder = tempfile.mkdtemp(prefix="reelwick-userdata-", dir=PREFS)
        movie = copy_fixture("dv_pal.mov", folder)
        cases = [("wrtr", b"Caf\xe9 crew\n"), ("FIEL", b"\x02\x0e"), ("abcd", b"ab\x7fcd")]
        for kind, item in cases:
            source = os.path.join(folder, kind + ".bin")
            with open(source, "wb") as f:
                f.write(item)
            written = run("userdata", movie, kind, "--set-file", source, "--app-type", "2")
            self.assertEqual(written.returncode, 0, written.stderr)
        for kind, item in cases:
            with self.subTest(item=kind):
                result = run("userdata", movie, kind, "--json")
                self.assertEqual(result.returncode, 0, result.stderr)
                answer = json.loads(result.stdout)
                self.assertEqual((answer["result"], answer["type"], answer["size"]), (0, kind, len(item)))
                if kind == "wrtr":
                    self.assertEqual(answer["text"].encode("latin-1"), item)
                    self.assertNotIn("hex", answer)
                else:
                    self.assertEqual(bytes.fromhex(answer["hex"]), item)
                    self.assertNotIn("text", answer)
        # Several files, the type last; one without the item fails alone.
        result = run("userdata", movie, os.path.join(FIXTURES, "dv_pal.mov"), "wrtr", "--json")
        answers = [json.loads(t) for t in result.stdout.splitlines()]
        self.assertEqual([(a["file"], a["result"]) for a in answers],
                         [(movie, 0), (os.path.join(FIXTURES, "dv_pal.mov"), 16)])
        self.assertNotIn("size", answers[1])
        self.assertEqual(result.returncode, 1)
        self.assertIn("dv_pal.mov: item 'wrtr' was not read (code 16", result.stderr)

    def test_startup_answers_as_the_plain_form(self):
        import json
        import re
        answer = json.loads(run("startup", "--json").stdout)
        plain = run("startup").stdout
        fields = dict(re.findall(r"\+(\d+)=(-?\d+)", plain))
        self.assertEqual(answer["capabilities"], {f"at{k}": int(v) for k, v in fields.items()})
        self.assertEqual((answer["result"], answer["shutdownResult"]), (0, 0))


def copy_fixture(name, folder, as_name=None):
    path = os.path.join(folder, as_name or name)
    shutil.copyfile(os.path.join(FIXTURES, name), path)
    return path


def probe(path, entries, streams=None):
    """One ffprobe entry per stream, e.g. probe(path, "stream=duration_ts", "v:0")."""
    args = ["ffprobe", "-v", "error"]
    if streams:
        args += ["-select_streams", streams]
    args += ["-show_entries", entries, "-of", "default=nw=1:nk=1", path]
    result = subprocess.run(args, capture_output=True, text=True, timeout=60)
    return result.stdout.split()


def frame_hashes(path, stream):
    """ffmpeg's hash of every decoded frame of one stream ("v" or "a")."""
    result = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:%s" % stream, "-f", "framemd5",
                             "-"], capture_output=True, text=True, timeout=120)
    return [line.split(",")[-1].strip() for line in result.stdout.splitlines() if line and not line.startswith("#")]


def packet_hashes(path, stream):
    """ffmpeg's hash of every stored packet of one stream, copied as stored."""
    result = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:%s" % stream, "-c", "copy",
                             "-f", "framemd5", "-"], capture_output=True, text=True, timeout=120)
    return [line.split(",")[-1].strip() for line in result.stdout.splitlines() if line and not line.startswith("#")]


def pcm(path, trim=None):
    args = ["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a"]
    if trim:
        args += ["-af", "atrim=start_sample=%d:end_sample=%d" % trim]
    result = subprocess.run(args + ["-f", "s16le", "-"], capture_output=True, timeout=120)
    return result.stdout


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def boxes(data, start=0, end=None):
    """(type, payload start, payload end) of the boxes in data[start:end]."""
    end = len(data) if end is None else end
    found = []
    while start + 8 <= end:
        size, kind = struct.unpack(">I4s", data[start:start + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[start + 8:start + 16])[0]
            header = 16
        elif size == 0:
            size = end - start
        if size < header or start + size > end:
            break
        found.append((kind, start + header, start + size))
        start += size
    return found


def movie_items(path, kind):
    """The payloads of the movie's user-data items of one type, read from the
    file's own boxes (the first movie box, as readers take it)."""
    data = read_bytes(path)
    moov = next((b for b in boxes(data) if b[0] == b"moov"), None)
    if moov is None:
        return None
    items = []
    for udta in (b for b in boxes(data, moov[1], moov[2]) if b[0] == b"udta"):
        items += [data[b[1]:b[2]] for b in boxes(data, udta[1], udta[2]) if b[0] == kind]
    return items


def info_field(path, name):
    result = run("info", path, "--record")
    for line in result.stdout.splitlines():
        if line.startswith(name + ": "):
            return int(line.split(": ", 1)[1])
    raise AssertionError("info printed no %s for %s: %s" % (name, path, result.stderr))


class WriteCommands(unittest.TestCase):
    """The commands that write files, run on copies of the fixtures, their
    results read back by ffprobe and ffmpeg."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="reelwick-write-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_trim_keeps_the_range_rounded_to_the_movies_units(self):
        source = copy_fixture("dv_pal.mov", self.folder)
        before = read_bytes(source)
        scale = info_field(source, "rateScale")
        frame = info_field(source, "frameDuration")
        source_frames = frame_hashes(source, "v")
        self.assertEqual(len(source_frames), 13)
        # Positions in 1/30 s of a movie counted in 1/12800 s: neither divides.
        for start, end, timebase in ((2, 7, 30), (1, 8, 30), (0, 5, 25)):
            with self.subTest(start=start, end=end, timebase=timebase):
                out = os.path.join(self.folder, "trim-%d-%d-%d.mov" % (start, end, timebase))
                result = run("trim", source, out, "--start", str(start), "--end", str(end), "--timebase",
                             str(timebase))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("trim result: 0", result.stdout)
                first = int(start * scale / timebase + 0.5)
                length = int(end * scale / timebase + 0.5)
                self.assertEqual(probe(out, "stream=duration_ts", "v:0"), [str(length)])
                # The sound lasts as long, at its own rate.
                (audio,) = probe(out, "stream=duration", "a:0")
                self.assertAlmostEqual(float(audio), length / scale, delta=1.5 / 48000)
                # Every picture shown in the range is stored, and nothing else.
                shown = -(-(first + length) // frame) - first // frame
                self.assertEqual(probe(out, "stream=nb_frames", "v:0"), [str(shown)])
                decoded = frame_hashes(out, "v")
                self.assertTrue(decoded)
                at = source_frames.index(decoded[0])
                self.assertEqual(decoded, source_frames[at:at + len(decoded)])
        self.assertEqual(read_bytes(source), before)

        # Sound alone is cut in its sample rate: 1/44100 s at 48 kHz rounds
        # 1.09 to sample 1 and 7.62 to 8 samples.
        sound = copy_fixture("pcm_5_1.mov", self.folder)
        out = os.path.join(self.folder, "sound.mov")
        result = run("trim", sound, out, "--start", "1", "--end", "7", "--timebase", "44100")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(probe(out, "stream=duration_ts", "a:0"), ["8"])
        kept = pcm(sound, (1, 9))
        self.assertEqual(len(kept), 8 * 6 * 2)
        self.assertEqual(pcm(out), kept)

    def test_copy_and_move_leave_the_same_bytes_at_the_target(self):
        source = copy_fixture("h264_bframes.mp4", self.folder)
        before = read_bytes(source)
        copied = os.path.join(self.folder, "copied.mp4")
        result = run("copy", source, copied)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("copy result: 0", result.stdout)
        self.assertEqual(read_bytes(copied), before)
        self.assertEqual(read_bytes(source), before)
        self.assertEqual(probe(copied, "format=duration"), probe(source, "format=duration"))

        moved = os.path.join(self.folder, "sub", "moved.mp4")
        os.mkdir(os.path.dirname(moved))
        result = run("move", copied, moved)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("move result: 0", result.stdout)
        self.assertFalse(os.path.exists(copied))
        self.assertEqual(read_bytes(moved), before)
        self.assertEqual(packet_hashes(moved, "v"), packet_hashes(source, "v"))

        # Into a folder that is not there: a failure in words, and no file.
        nowhere = os.path.join(self.folder, "missing", "x.mp4")
        for command in ("copy", "move"):
            with self.subTest(command=command):
                result = run(command, moved, nowhere)
                self.assertEqual(result.returncode, 1)
                self.assertIn("was not %s" % ("copied" if command == "copy" else "moved"), result.stderr)
                self.assertFalse(os.path.exists(nowhere))
                self.assertEqual(read_bytes(moved), before)

    def test_settimecode_writes_a_track_ffprobe_reads(self):
        cases = [
            ("dv_pal.mov", "01:00:00:00", "25", "REEL7"),
            ("dv_pal.mov", "23:59:59:24", "25", "R"),
            ("timecode_df.mov", "01:10:00;00", "30", "DROP30"),
            ("h264_bframes.mp4", "10:20:30:12", "25", "MP4REEL"),
        ]
        for fixture, start, rate, reel in cases:
            with self.subTest(fixture=fixture, start=start):
                path = copy_fixture(fixture, self.folder, "tc-" + fixture)
                video = packet_hashes(path, "v")
                result = run("settimecode", path, "--start", start, "--rate", rate, "--reel", reel)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("settimecode result: 0", result.stdout)
                tracks = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                                         "stream=codec_tag_string:stream_tags=timecode,reel_name", "-of", "json",
                                         path], capture_output=True, text=True, timeout=60)
                streams = __import__("json").loads(tracks.stdout)["streams"]
                timecodes = [s for s in streams if s.get("codec_tag_string") == "tmcd"]
                self.assertEqual(len(timecodes), 1, streams)
                self.assertEqual(timecodes[0]["tags"].get("timecode"), start)
                self.assertEqual(timecodes[0]["tags"].get("reel_name"), reel)
                # The pictures are stored as they were.
                self.assertEqual(packet_hashes(path, "v"), video)
                os.unlink(path)

    def test_userdata_set_text_stores_the_bytes_as_given(self):
        path = copy_fixture("dv_pal.mov", self.folder)
        video = packet_hashes(path, "v")
        sound = packet_hashes(path, "a")
        for text in ("first text", "second, longer than the first"):
            with self.subTest(text=text):
                result = run("userdata", path, "wrtr", "--set-text", text, "--app-type", "2")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("set item 'wrtr': result 0, %d bytes" % len(text), result.stdout)
                # One item of that type, holding exactly the text's bytes.
                self.assertEqual(movie_items(path, b"wrtr"), [text.encode()])
                read = run("userdata", path, "wrtr", "--app-type", "2")
                self.assertEqual(read.returncode, 0, read.stderr)
                self.assertIn("item 'wrtr': result 0, %d bytes" % len(text), read.stdout)
                self.assertEqual(packet_hashes(path, "v"), video)
                self.assertEqual(packet_hashes(path, "a"), sound)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
