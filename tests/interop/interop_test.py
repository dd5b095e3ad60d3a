#!/usr/bin/env python3
"""What Reelwick writes, as every other program reads it.

Six files of four writers: ffmpeg (a QuickTime movie and an MP4), GStreamer
(qtmux and mp4mux), libquicktime (its C API, with a timecode track and a
reel name), and MP4s tagged by exiftool and by AtomicParsley (iTunes-style
item lists). On a copy of each, every write command runs (a '©cmt'
comment, a '©nam' title, a timecode with its reel, a trim), and the result
is read by ffprobe (streams and every packet unchanged but for what was
asked), MediaInfo, exiftool (-a -G1), AtomicParsley (-T and -t, MPEG-4
family) and a small libquicktime reader (tracks, timecode, user data):
each opens it without a warning the source did not already give, sees the
change and nothing else changed; a 'meta' box is byte for byte what it was
but for the value written. The other way round, exiftool writes into a
Reelwick-written file and Reelwick reads it. Raw DV: a trimmed stream is the
source's kept frames byte for byte; a trimmed movie stores each frame once.
"""
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
LQT_MOVIE = os.environ["REELWICK_LQT_MOVIE"]
LQT_READER = os.environ["REELWICK_LQT_READER"]
WORK = tempfile.mkdtemp(prefix="reelwick-interop-")
PREFS = os.path.join(WORK, "prefs", "host", "app")

COMMENT = "Comment from Reelwick, été"
TITLE = "Title from Reelwick"
REEL = "REEL7"


def run(command, ok=True):
    done = subprocess.run(command, capture_output=True, timeout=180)
    if ok:
        assert done.returncode == 0, (command, done.stderr.decode(errors="replace"))
    return done


def tool(*args, ok=True):
    env = dict(os.environ, REELWICK_PREF_DIR=PREFS)
    done = subprocess.run([TOOL, *args], capture_output=True, text=True, env=env, timeout=180)
    if ok:
        assert done.returncode == 0, (args, done.stderr)
    return done


# --- the files --------------------------------------------------------------

def ffmpeg(name, extension, audio):
    path = os.path.join(WORK, f"{name}.{extension}")
    run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2",
         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "mpeg4", "-g", "5",
         "-c:a", audio, "-shortest", path])
    return path


def sources():
    files = {
        "ffmpeg.mov": ffmpeg("ffmpeg", "mov", "pcm_s16le"),
        "ffmpeg.mp4": ffmpeg("ffmpeg", "mp4", "aac"),
    }
    for name in ("h264_qtmux.mov", "h264_mp4mux.mp4"):
        files["gstreamer-" + name] = shutil.copy(os.path.join(FIXTURES, "gstreamer", name),
                                                 os.path.join(WORK, "gstreamer-" + name))
    lqt = os.path.join(WORK, "libquicktime.mov")
    run([LQT_MOVIE, lqt, "jpeg", "160", "120", "40", "sound"])
    files["libquicktime.mov"] = lqt
    exif = ffmpeg("exiftool", "mp4", "aac")
    run(["exiftool", "-q", "-overwrite_original", "-ItemList:Title=Old title", "-ItemList:Comment=Old comment",
         "-ItemList:Artist=An Artist", exif])
    files["exiftool.mp4"] = exif
    ap = ffmpeg("atomicparsley", "mp4", "aac")
    run(["AtomicParsley", ap, "--overWrite", "--artist", "Art Ist", "--title", "Old title", "--comment",
         "Old comment", "--copyright", "(c) Somebody", "--genre", "Rock", "--album", "An Album"])
    files["atomicparsley.mp4"] = ap
    return files


def mp4_family(path):
    return os.path.splitext(path)[1] in (".mp4", ".m4v", ".m4a", ".3gp")


# --- the readers ------------------------------------------------------------

def probe(path):
    """ffprobe's reading, and what it warned. Its note that a data stream
    (a timecode track) has no decoder is no warning about the file."""
    done = run(["ffprobe", "-v", "warning", "-show_streams", "-show_format", "-of", "json", path])
    warned = [re.sub(r" @ 0x[0-9a-f]+\]", "]", line) for line in done.stderr.decode(errors="replace").splitlines()
              if not line.startswith("Unsupported codec with id 0 for input stream")]
    return json.loads(done.stdout), "\n".join(warned)


def packets(path):
    """Every packet of every stream: its times, flags and a hash of its data."""
    done = run(["ffprobe", "-v", "error", "-show_packets", "-show_data_hash", "sha256", "-of", "json", path])
    out = {}
    for p in json.loads(done.stdout).get("packets", []):
        out.setdefault(p["stream_index"], []).append(
            (p.get("pts"), p.get("dts"), p.get("duration"), p.get("flags"), p["size"], p["data_hash"]))
    return out


def stream_facts(probed):
    keep = ("codec_type", "codec_name", "codec_tag_string", "width", "height", "sample_rate", "channels",
            "nb_frames", "r_frame_rate", "time_base")
    return [{k: s.get(k) for k in keep} for s in probed["streams"]]


def mediainfo(path):
    done = run(["mediainfo", "--Output=JSON", path])
    return json.loads(done.stdout)["media"]["track"]


def exiftool(path):
    done = run(["exiftool", "-a", "-G1", "-j", path])
    return json.loads(done.stdout)[0]


def exif_warnings(tags):
    return sorted(v for k, v in tags.items() if k.endswith(":Warning"))


def exif_values(tags, name):
    return sorted(str(v) for k, v in tags.items() if k.split(":", 1)[-1] == name)


def atomicparsley(path):
    tree = run(["AtomicParsley", path, "-T"], ok=False)
    tags = run(["AtomicParsley", path, "-t"], ok=False)
    return tree, tags.stdout.decode("utf-8", errors="replace")


# libquicktime knows the character sets of the Macintosh language codes
# only: a text item under an ISO 639 code (UTF-8, as QuickTime's Unicode
# text calls write it, and as our '©' items are) gets this notice, and its
# text is read as it is, which for UTF-8 is right. Its codec notices are
# about decoding, which the reader does not do.
LQT_NOTICES = ("[codecs]", "[udta] Warning: Unknown character set for language code")


def lqt(path):
    done = run([LQT_READER, path])
    warnings = [line for line in done.stderr.decode(errors="replace").splitlines()
                if "Warning" in line and not line.startswith(LQT_NOTICES)]
    return json.loads(done.stdout), warnings


def reelwick_timecode(path):
    return json.loads(tool("timecode", path, "--json").stdout)


# --- the boxes --------------------------------------------------------------

def boxes(data, start=0, end=None):
    end = len(data) if end is None else end
    at = start
    while at + 8 <= end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[at + 8:at + 16])[0]
            header = 16
        elif size == 0:
            size = end - at
        if size < header or at + size > end:
            break
        yield kind, at, header, size
        at += size


def movie_box(data):
    for kind, at, header, size in boxes(data):
        if kind == b"moov":
            return at + header, at + size
    raise AssertionError("no movie box")


def meta_boxes(path):
    """Each 'meta' of the movie box and of its 'udta', as bytes, by place."""
    with open(path, "rb") as f:
        data = f.read()
    start, end = movie_box(data)
    found = {}
    for kind, at, header, size in boxes(data, start, end):
        if kind == b"meta":
            found["moov/meta"] = data[at:at + size]
        if kind == b"udta":
            for k, a, h, s in boxes(data, at + header, at + size):
                if k == b"meta":
                    found["udta/meta"] = data[a:a + s]
    return found


def meta_parts(meta):
    """A 'meta' box as its children, the item list as its items."""
    full = 12 if meta[8:12] == b"\0\0\0\0" else 8
    parts = {}
    for kind, at, header, size in boxes(meta, full):
        if kind == b"ilst":
            for k, a, h, s in boxes(meta, at + header, at + size):
                parts.setdefault(b"ilst/" + k, []).append(meta[a:a + s])
        else:
            parts.setdefault(kind, []).append(meta[at:at + size])
    return parts


# --- the checks -------------------------------------------------------------

class Interop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = sources()
        # A timecode on every file first, for the trim to move.
        cls.timed = {}
        for name, path in cls.files.items():
            timed = os.path.join(WORK, "timed-" + name)
            shutil.copy(path, timed)
            tool("settimecode", timed, "--start", "01:00:00:00", "--rate", "25", "--reel", REEL)
            cls.timed[name] = timed

    def copy(self, name, source=None):
        path = os.path.join(WORK, f"{self.id().split('.')[-1]}-{name}")
        shutil.copy(source or self.files[name], path)
        return path

    def readers_open(self, name, before, after):
        """Every reader opens `after` without a warning it did not give for
        `before`."""
        _, warned_before = probe(before)
        _, warned = probe(after)
        self.assertEqual(warned, warned_before, f"{name}: ffprobe")
        self.assertEqual(exif_warnings(exiftool(after)), exif_warnings(exiftool(before)), f"{name}: exiftool")
        general = [t for t in mediainfo(after) if t["@type"] == "General"]
        self.assertEqual(len(general), 1, f"{name}: MediaInfo")
        if mp4_family(after):
            tree, _ = atomicparsley(after)
            self.assertEqual(tree.returncode, 0, f"{name}: AtomicParsley -T {tree.stderr}")
            text = (tree.stdout + tree.stderr).decode("utf-8", errors="replace")
            self.assertNotIn("rror", text, f"{name}: AtomicParsley -T")
        _, lqt_warned = lqt(after)
        _, lqt_before = lqt(before)
        self.assertEqual(lqt_warned, lqt_before, f"{name}: libquicktime")

    # -- user data --

    def check_text_write(self, kind, text, exif_name, media_name, lqt_name, ap_atom):
        for name in self.files:
            with self.subTest(file=name, item=kind):
                path = self.copy(name)
                before = {"packets": packets(path), "streams": stream_facts(probe(path)[0]),
                          "exif": exiftool(path), "meta": meta_boxes(path)}
                tool("userdata", path, kind, "--set-text", text, "--app-type", "2")
                self.readers_open(name, self.files[name], path)
                # ffprobe: every stream and packet as it was, the text seen.
                self.assertEqual(packets(path), before["packets"], name)
                probed, _ = probe(path)
                self.assertEqual(stream_facts(probed), before["streams"], name)
                self.assertEqual(probed["format"].get("tags", {}).get(media_name.lower()), text, name)
                # exiftool: the new text in place of the old, nothing else changed.
                tags = exiftool(path)
                self.assertEqual(exif_values(tags, exif_name), [text], f"{name}: {tags}")
                changed = {k for k in set(tags) | set(before["exif"])
                           if tags.get(k) != before["exif"].get(k) and not k.startswith(("System:", "File:"))}
                self.assertEqual({k.split(":", 1)[1] for k in changed} - {exif_name}, set(), f"{name}: {changed}")
                # MediaInfo.
                general = next(t for t in mediainfo(path) if t["@type"] == "General")
                self.assertEqual(general.get(media_name), text, f"{name}: {general}")
                # AtomicParsley, for the MPEG-4 family.
                if mp4_family(path):
                    _, listed = atomicparsley(path)
                    self.assertIn(f'Atom "{ap_atom}" contains: {text}', listed, name)
                # libquicktime.
                seen, _ = lqt(path)
                self.assertEqual(seen[lqt_name], text, f"{name}: {seen}")
                # Reelwick itself: one text item, its language undetermined.
                answer = json.loads(tool("userdata", path, kind, "--json", "--app-type", "2").stdout)
                self.assertEqual([(e["text"], e["language"]) for e in answer["entries"]], [(text, "und")], name)
                # 'meta' boxes: byte for byte, but for the item written.
                after_meta = meta_boxes(path)
                self.assertEqual(set(after_meta), set(before["meta"]), name)
                item = b"ilst/" + kind.encode("latin-1")
                for place, old in before["meta"].items():
                    old_parts, new_parts = meta_parts(old), meta_parts(after_meta[place])
                    if item not in old_parts and item not in new_parts:
                        self.assertEqual(after_meta[place], old, f"{name}: {place}")
                    old_parts.pop(item, None)
                    new_parts.pop(item, None)
                    self.assertEqual(new_parts, old_parts, f"{name}: {place}")

    def test_a_comment_every_reader_sees(self):
        self.check_text_write("©cmt", COMMENT, "Comment", "Comment", "comment", "©cmt")

    def test_a_title_every_reader_sees(self):
        self.check_text_write("©nam", TITLE, "Title", "Title", "name", "©nam")

    # -- timecode --

    def test_a_timecode_every_reader_sees(self):
        for name in self.files:
            with self.subTest(file=name):
                path = self.copy(name)
                source = packets(path)
                meta = meta_boxes(path)
                tool("settimecode", path, "--start", "01:00:00:00", "--rate", "25", "--reel", REEL)
                self.readers_open(name, self.files[name], path)
                self.assertEqual(meta_boxes(path), meta, name)
                after = packets(path)
                probed, _ = probe(path)
                timecodes = [s for s in probed["streams"] if s.get("codec_tag_string") == "tmcd"]
                self.assertEqual(len(timecodes), 1, name)
                tags = timecodes[0].get("tags", {})
                self.assertEqual((tags.get("timecode"), tags.get("reel_name")), ("01:00:00:00", REEL), name)
                # The streams that were there keep every packet (a timecode
                # track of the source gives way to the new one).
                old_tmcd = [s["index"] for s in probe(self.files[name])[0]["streams"]
                            if s.get("codec_tag_string") == "tmcd"]
                kept = [packets for index, packets in sorted(source.items()) if index not in old_tmcd]
                new = [p for index, p in sorted(after.items()) if index != timecodes[0]["index"]]
                self.assertEqual(new, kept, name)
                other = [t for t in mediainfo(path) if t["@type"] == "Other"]
                self.assertIn("01:00:00:00", [t.get("TimeCode_FirstFrame") for t in other], f"{name}: {other}")
                seen, _ = lqt(path)
                self.assertEqual((seen["video"][0]["timecode"], seen["video"][0]["tape"]), (90000, REEL), name)

    def test_the_reel_survives_a_timecode_rewrite(self):
        # libquicktime's movie names its reel LQT01; the timed copies REEL7.
        for name, source, reel in (("libquicktime.mov", None, "LQT01"), ("ffmpeg.mp4", "timed", REEL)):
            with self.subTest(file=name):
                path = self.copy(name, self.timed[name] if source else None)
                tool("settimecode", path, "--start", "02:00:00:00", "--rate", "25")
                probed, _ = probe(path)
                tags = next(s for s in probed["streams"] if s.get("codec_tag_string") == "tmcd").get("tags", {})
                self.assertEqual((tags.get("timecode"), tags.get("reel_name")), ("02:00:00:00", reel), name)
                self.assertEqual(reelwick_timecode(path)["trackReelName"], reel, name)
                self.assertEqual(lqt(path)[0]["video"][0]["tape"], reel, name)
                # An empty reel clears it.
                tool("settimecode", path, "--start", "02:00:00:00", "--rate", "25", "--reel", "")
                self.assertEqual(reelwick_timecode(path)["trackReelName"], "", name)

    def test_a_rate_that_is_not_the_movies_is_refused(self):
        path = self.copy("ffmpeg.mov")
        before = open(path, "rb").read()
        for rate in ("24", "23.976", "29.97", "30"):
            with self.subTest(rate=rate):
                refused = tool("settimecode", path, "--start", "01:00:00:00", "--rate", rate, ok=False)
                self.assertEqual(refused.returncode, 2, refused.stderr)
                self.assertIn("--rate " + rate, refused.stderr)
                self.assertEqual(open(path, "rb").read(), before)
        forced = tool("settimecode", path, "--start", "01:00:00:00", "--rate", "24", "--force")
        self.assertIn("settimecode result: 0", forced.stdout)
        self.assertEqual(reelwick_timecode(path)["trackTimeScale"], 24)

    # -- trims --

    def test_a_trim_every_reader_sees_with_its_timecode_moved(self):
        # 15 frames from frame 10 of a movie whose timecode starts at 1 h.
        for name in self.files:
            with self.subTest(file=name):
                source = self.timed[name]
                out = os.path.join(WORK, "trim-" + name)
                tool("trim", source, out, "--start", "10", "--end", "15", "--timebase", "25")
                self.readers_open(name, source, out)
                self.assertEqual(meta_boxes(out), meta_boxes(source), name)
                probed, _ = probe(out)
                self.assertAlmostEqual(float(probed["format"]["duration"]), 0.6, delta=0.05, msg=name)
                # The pictures kept are the source's, from a sync sample on.
                video = next(s["index"] for s in probed["streams"] if s["codec_type"] == "video")
                kept = [p[4:] for p in packets(out)[video]]
                whole = [p[4:] for p in packets(source)[video]]
                self.assertTrue(any(whole[i:i + len(kept)] == kept for i in range(len(whole))), name)
                # Every reader reads the start of the kept range: 1 h and 10 frames.
                tmcd = next(s for s in probed["streams"] if s.get("codec_tag_string") == "tmcd")
                self.assertEqual(tmcd.get("tags", {}).get("timecode"), "01:00:00:10", name)
                general = next(t for t in mediainfo(out) if t["@type"] == "General")
                self.assertAlmostEqual(float(general["Duration"]), 0.6, delta=0.05, msg=name)
                other = [t.get("TimeCode_FirstFrame") for t in mediainfo(out) if t["@type"] == "Other"]
                self.assertIn("01:00:00:10", other, name)
                seen, _ = lqt(out)
                self.assertEqual((seen["video"][0]["timecode"], seen["video"][0]["tape"]), (90010, REEL), name)
                self.assertEqual(reelwick_timecode(out)["trackStartText"], "01:00:00:10", name)
                duration = exiftool(out).get("QuickTime:Duration") or exiftool(out).get("Track1:MediaDuration")
                self.assertIsNotNone(duration, name)

    def test_a_trim_keeps_the_sound_heard_at_its_start(self):
        # Compressed sound leans on the packets before the first one heard
        # (AAC's overlap, its encoder's priming skipped by the edit): a
        # trimmed copy sounds, to ffmpeg, as the source does over the kept
        # range, from the very first sample.
        def decoded(path):
            done = run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "f32le", "-ac", "1", "-"])
            return struct.unpack(f"<{len(done.stdout) // 4}f", done.stdout)
        for name in ("ffmpeg.mp4", "atomicparsley.mp4"):
            source = decoded(self.files[name])
            for start in (0, 1, 10):
                with self.subTest(file=name, start=start):
                    out = os.path.join(WORK, f"sound-{start}-" + name)
                    tool("trim", self.files[name], out, "--start", str(start), "--end", "15", "--timebase", "25")
                    kept = decoded(out)
                    first = start * 48000 // 25
                    self.assertGreaterEqual(len(kept), 15 * 48000 // 25)
                    worst = max(abs(a - b) for a, b in zip(kept, source[first:first + len(kept)]))
                    self.assertLess(worst, 2e-3, f"{name} from frame {start}")

    # -- the other way round --

    def test_exiftool_writes_into_what_reelwick_wrote(self):
        for name in ("ffmpeg.mov", "atomicparsley.mp4", "libquicktime.mov"):
            with self.subTest(file=name):
                out = os.path.join(WORK, "back-" + name)
                tool("trim", self.timed[name], out, "--start", "5", "--end", "20", "--timebase", "25")
                tool("userdata", out, "©cmt", "--set-text", COMMENT, "--app-type", "2")
                group = "ItemList" if mp4_family(out) else "UserData"
                run(["exiftool", "-q", "-overwrite_original", f"-{group}:Title=Title from exiftool", out])
                listed = json.loads(tool("userdata", out, "--json").stdout)["items"]
                texts = {(i["type"], i.get("text")) for i in listed}
                self.assertIn(("©nam", "Title from exiftool"), texts, f"{name}: {listed}")
                self.assertIn(("©cmt", COMMENT), texts, f"{name}: {listed}")
                read = json.loads(tool("userdata", out, "©nam", "--json", "--app-type", "2").stdout)
                self.assertEqual([e["text"] for e in read["entries"]], ["Title from exiftool"], name)
                self.assertEqual(reelwick_timecode(out)["trackStartText"], "01:00:00:05", name)


class RawDV(unittest.TestCase):
    FRAME = 144000  # a 625-line DV frame

    @classmethod
    def setUpClass(cls):
        cls.stream = os.path.join(WORK, "six-seconds.dv")
        run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=6",
             "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=6", "-c:v", "dvvideo", "-pix_fmt", "yuv420p",
             "-c:a", "pcm_s16le", "-ac", "2", "-f", "dv", cls.stream])
        with open(cls.stream, "rb") as f:
            cls.data = f.read()
        assert len(cls.data) == 150 * cls.FRAME

    def test_a_trimmed_stream_is_the_kept_frames_byte_for_byte(self):
        for start, end, first, count in ((50, 50, 50, 50), (0, 1, 0, 1), (149, 10, 149, 1), (25, 1000, 25, 125)):
            with self.subTest(start=start, end=end):
                out = os.path.join(WORK, f"kept-{start}-{end}.DV")
                tool("trim", self.stream, out, "--start", str(start), "--end", str(end), "--timebase", "25")
                with open(out, "rb") as f:
                    kept = f.read()
                self.assertEqual(len(kept), count * self.FRAME)
                self.assertEqual(hashlib.sha256(kept).hexdigest(),
                                 hashlib.sha256(self.data[first * self.FRAME:(first + count) * self.FRAME]).hexdigest())
                probed, warned = probe(out)
                self.assertEqual(probed["format"]["format_name"], "dv", out)
                # ffprobe says of every raw DV stream that it estimates the
                # duration from the bit rate; nothing else.
                self.assertEqual(warned, probe(self.stream)[1])

    def test_a_trimmed_movie_stores_each_frame_once(self):
        out = os.path.join(WORK, "kept.mov")
        tool("trim", self.stream, out, "--start", "50", "--end", "50", "--timebase", "25")
        size = os.path.getsize(out)
        # The 50 frames once, and a movie box of a few kilobytes.
        self.assertGreaterEqual(size, 50 * self.FRAME)
        self.assertLess(size, 50 * self.FRAME + 64 * 1024)
        probed, warned = probe(out)
        self.assertEqual(warned, "")
        self.assertEqual(sorted(s["codec_type"] for s in probed["streams"]), ["audio", "video"])
        for stream in packets(out).values():
            self.assertEqual(len(stream), 50)
        # Each picture is the source's frame.
        video = next(s["index"] for s in probed["streams"] if s["codec_type"] == "video")
        hashes = [p[5] for p in packets(out)[video]]
        expected = ["SHA256:" + hashlib.sha256(self.data[n * self.FRAME:(n + 1) * self.FRAME]).hexdigest()
                    for n in range(50, 100)]
        self.assertEqual(hashes, expected)
        seen, _ = lqt(out)
        self.assertEqual(seen["video"][0]["frames"], 50)
        self.assertEqual(seen["audio"][0]["samples"], 96000)


if __name__ == "__main__":
    unittest.main(verbosity=2)
