#!/usr/bin/env python3
"""The metadata real writers put in movies, as `reelwick userdata FILE`
lists it and as the plug-in hands it to a host, against what exiftool and
ffprobe read in the same files. The files are made here: by ffmpeg with
use_metadata_tags (keyed metadata in 'udta/meta', as phones write it), by
exiftool writing QuickTime Keys into the movie's own 'meta', by
AtomicParsley writing an iTunes item list, and by ffmpeg's plain 'udta'
text. Damaged copies of the keyed file show what is refused and that the
rest of the file still opens."""
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

TOOL = os.environ["REELWICK_TOOL"]
WORK = tempfile.mkdtemp(prefix="reelwick-metadata-")
PREFS = os.path.join(WORK, "prefs", "host", "app")

MAKE = "Acme Optics"
MODEL = "Caméra ☕ 2"
LOCATION = "+12.3456-045.6789+100.000/"
CREATED = "2024-05-06T07:08:09+0200"


def run(*args):
    env = dict(os.environ, REELWICK_PREF_DIR=PREFS)
    return subprocess.run([TOOL, *args], capture_output=True, text=True, env=env, timeout=120)


def must(command):
    done = subprocess.run(command, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, (command, done.stderr)
    return done.stdout


def movie(name, *options, extension="mov"):
    path = os.path.join(WORK, f"{name}.{extension}")
    must(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=0.2",
          "-c:v", "mpeg4", *options, path])
    return path


def listing(path):
    result = run("userdata", path, "--json")
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


def exiftool(path, numeric=False):
    out = must(["exiftool", "-a", "-G1", "-j", *(["-n"] if numeric else []), path])
    return json.loads(out)[0]


def ffprobe_tags(path):
    out = must(["ffprobe", "-v", "error", "-show_format", "-of", "json", path])
    tags = json.loads(out)["format"].get("tags", {})
    # The file type box's fields are no metadata items.
    return {k: v for k, v in tags.items() if k not in ("major_brand", "minor_version", "compatible_brands")}


def group(tags, name):
    return {k.split(":", 1)[1]: v for k, v in tags.items() if k.startswith(name + ":")}


def iso6709(text):
    """Latitude, longitude and altitude of an ISO 6709 text."""
    numbers = re.findall(r"[+-][0-9.]+", text)
    return [float(n) for n in numbers]


def entry(text):
    """A text entry as the plug-in hands text over: size, region 0, text."""
    data = text.encode("utf-8")
    return (len(data).to_bytes(2, "big") + b"\0\0" + data).hex()


def plugin_read(path, request):
    result = run("userdata", path, request, "--json")
    return result.returncode, json.loads(result.stdout) if result.stdout else {}


class KeyedByFfmpeg(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.path = movie("ffmpeg-keys", "-movflags", "use_metadata_tags",
                         "-metadata", f"com.apple.quicktime.make={MAKE}",
                         "-metadata", f"com.apple.quicktime.model={MODEL}",
                         "-metadata", f"com.apple.quicktime.location.ISO6709={LOCATION}",
                         "-metadata", f"com.apple.quicktime.creationdate={CREATED}",
                         "-metadata", "title=Harbour at dawn")
        cls.items = listing(cls.path)["items"]

    def test_every_key_ffprobe_reads_is_listed_with_its_text(self):
        keyed = [i for i in self.items if i["place"] == "udta/meta/keys"]
        self.assertEqual({i["key"]: i["text"] for i in keyed}, ffprobe_tags(self.path))
        for item in keyed:
            self.assertEqual((item["type"], item["encoding"]), ("mdta", "UTF-8"))

    def test_exiftool_reads_the_same_keys(self):
        tags = group(exiftool(self.path, numeric=True), "Keys")
        texts = {i["key"]: i["text"] for i in self.items}
        self.assertEqual(tags["Make"], texts["com.apple.quicktime.make"])
        self.assertEqual(tags["Model"], texts["com.apple.quicktime.model"])
        self.assertEqual(tags["Title"], texts["title"])
        self.assertEqual(tags["Encoder"], texts["encoder"])
        lat, lon, alt = (float(v) for v in str(tags["GPSCoordinates"]).split())
        self.assertEqual(iso6709(texts["com.apple.quicktime.location.ISO6709"]), [lat, lon, alt])
        # exiftool writes the date its own way: the same digits and zone.
        self.assertEqual(re.sub(r"\D", "", tags["CreationDate"]),
                         re.sub(r"\D", "", texts["com.apple.quicktime.creationdate"]))
        self.assertEqual(len(tags), len([i for i in self.items if "key" in i]))

    def test_the_host_reads_each_key_by_number_classic_type_and_name(self):
        classic = {"com.apple.quicktime.make": "©mak", "com.apple.quicktime.model": "©mod",
                   "com.apple.quicktime.location.ISO6709": "©xyz", "com.apple.quicktime.creationdate": "©day"}
        for number, item in enumerate([i for i in self.items if "key" in i], start=1):
            with self.subTest(key=item["key"]):
                want = [f"#{number}"] + ([classic[item["key"]]] if item["key"] in classic else [])
                self.assertEqual(item["request"], want)
                for request in want:
                    code, answer = plugin_read(self.path, request)
                    self.assertEqual((code, answer["result"]), (0, 0))
                    got = answer.get("hex") or answer["text"].encode("latin-1").hex()
                    self.assertEqual(got, entry(item["text"]))
                    self.assertEqual(answer["size"], len(entry(item["text"])) // 2)
                result = run("userdata", self.path, "--key", item["key"], "--json")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(json.loads(result.stdout)["type"], f"#{number}")
        # A number past the keys, and a key the file lacks.
        code, answer = plugin_read(self.path, "#9")
        self.assertEqual((code, answer["result"]), (1, 16))
        result = run("userdata", self.path, "--key", "com.apple.quicktime.software")
        self.assertEqual(result.returncode, 1)
        self.assertIn("no key \"com.apple.quicktime.software\"", result.stderr)

    def test_plain_form_names_place_key_requests_and_text(self):
        result = run("userdata", self.path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"udta/meta/keys   mdta   com.apple.quicktime.model [#2,©mod] (und, UTF-8) {MODEL}",
                      result.stdout)


class KeyedByExiftool(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.path = movie("exiftool-keys")
        must(["exiftool", "-q", "-overwrite_original", f"-Keys:Make={MAKE}", f"-Keys:Model={MODEL}",
              "-Keys:GPSCoordinates=12.5, -45.25, 10", "-Keys:Software=Firmware 3.1", cls.path])
        cls.items = listing(cls.path)["items"]

    def test_keys_in_the_movies_own_meta_match_exiftool_and_ffprobe(self):
        keyed = {i["key"]: i for i in self.items if i["place"] == "moov/meta/keys"}
        self.assertEqual(len(keyed), 4)
        tags = group(exiftool(self.path, numeric=True), "Keys")
        self.assertEqual(tags["Make"], keyed["com.apple.quicktime.make"]["text"])
        self.assertEqual(tags["Model"], keyed["com.apple.quicktime.model"]["text"])
        self.assertEqual(tags["Software"], keyed["com.apple.quicktime.software"]["text"])
        lat, lon, alt = (float(v) for v in str(tags["GPSCoordinates"]).split())
        self.assertEqual(iso6709(keyed["com.apple.quicktime.location.ISO6709"]["text"]), [lat, lon, alt])
        probed = ffprobe_tags(self.path)
        for key, item in keyed.items():
            self.assertEqual(probed[key], item["text"], key)
        # The 'udta' text ffmpeg wrote stays in its place beside them.
        udta = [i for i in self.items if i["place"] == "udta"]
        self.assertEqual([(i["type"], i["text"]) for i in udta], [("©swr", probed["encoder"])])
        self.assertEqual(group(exiftool(self.path), "UserData")["SoftwareVersion"], probed["encoder"])

    def test_the_host_reads_the_software_key_under_its_classic_type(self):
        # '©swr' is the user data's own (ffmpeg's encoder): it comes first,
        # and the software key is reached by its number.
        code, answer = plugin_read(self.path, "©swr")
        self.assertEqual(code, 0)
        software = next(i for i in self.items if i.get("key") == "com.apple.quicktime.software")
        self.assertNotIn("©swr", software["request"])
        self.assertEqual(len(software["request"]), 1)
        code, answer = plugin_read(self.path, software["request"][0])
        self.assertEqual(code, 0)
        self.assertEqual(answer["hex"], entry("Firmware 3.1"))


class ItemListByAtomicParsley(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        source = movie("plain", extension="mp4")
        cls.path = os.path.join(WORK, "atomicparsley.mp4")
        must(["AtomicParsley", source, "--title", "Quay ☀ Lights", "--artist", "Ann Ó", "--comment", "first cut",
              "--year", "2020", "--genre", "Rock", "--tracknum", "3/9", "-o", cls.path])
        cls.items = listing(cls.path)["items"]

    def test_items_match_ffprobe_and_exiftool(self):
        places = {i["place"] for i in self.items}
        self.assertEqual(places, {"udta/meta/ilst"})
        by = {i["type"]: i for i in self.items}
        probed = ffprobe_tags(self.path)
        for code, tag in (("©nam", "title"), ("©ART", "artist"), ("©cmt", "comment"), ("©day", "date"),
                          ("©too", "encoder")):
            self.assertEqual(by[code]["text"], probed[tag], code)
        # The track number is binary: (0, number, total, 0).
        self.assertEqual(by["trkn"]["hex"], "0000000300090000")
        self.assertEqual(probed["track"], "3/9")
        # The genre as an ID3 number plus one: 18 is Rock.
        self.assertEqual(int(by["gnre"]["hex"], 16), 18)
        self.assertEqual(probed["genre"], "Rock")
        tags = group(exiftool(self.path), "ItemList")
        self.assertEqual(tags["Title"], by["©nam"]["text"])
        self.assertEqual(tags["Artist"], by["©ART"]["text"])
        self.assertEqual(tags["Comment"], by["©cmt"]["text"])
        self.assertEqual(str(tags["ContentCreateDate"]), by["©day"]["text"])
        self.assertEqual(tags["TrackNumber"], "3 of 9")
        self.assertEqual(len(tags), len(self.items))

    def test_the_host_reads_them_by_type(self):
        for item in self.items:
            with self.subTest(type=item["type"]):
                self.assertEqual(item["request"], [item["type"]])
                code, answer = plugin_read(self.path, item["type"])
                self.assertEqual(code, 0)
                if "text" in item:
                    self.assertEqual(answer["hex"], entry(item["text"]))
                else:
                    self.assertEqual(answer["hex"], item["hex"])


class UserDataText(unittest.TestCase):
    def test_ffmpegs_udta_text_with_its_language(self):
        path = movie("udta-text", "-metadata", "title=Pier Café", "-metadata", "comment=two words")
        items = listing(path)["items"]
        probed = ffprobe_tags(path)
        by = {i["type"]: i for i in items}
        self.assertEqual(by["©nam"]["text"], probed["title"])
        self.assertEqual(by["©cmt"]["text"], probed["comment"])
        self.assertEqual(by["©swr"]["text"], probed["encoder"])
        for item in items:
            self.assertEqual(item["place"], "udta")
            self.assertEqual(item["request"], [item["type"]])
        tags = group(exiftool(path), "UserData")
        self.assertEqual(tags["Title"], by["©nam"]["text"])
        self.assertEqual(tags["Comment"], by["©cmt"]["text"])


    def test_only_the_first_item_of_a_type_reaches_the_host(self):
        path = movie("udta-twice", "-metadata", "title=First")
        with open(path, "rb") as f:
            data = bytearray(f.read())
        # A second '©nam' at the end of 'udta'; 'udta' and 'moov' grow by it
        # (the movie box is after the media, so no offset moves).
        # Then one the same as the first: still not the one handed over.
        second = b""
        for text in (b"Second", b"First"):
            item = b"\xa9nam" + len(text).to_bytes(2, "big") + (0x55C4).to_bytes(2, "big") + text
            second += (len(item) + 4).to_bytes(4, "big") + item
        moov = data.index(b"moov") - 4
        udta = data.index(b"udta", moov) - 4
        for at in (moov, udta):
            data[at:at + 4] = (int.from_bytes(data[at:at + 4], "big") + len(second)).to_bytes(4, "big")
        end = udta + int.from_bytes(data[udta:udta + 4], "big") - len(second)
        data[end:end] = second
        with open(path, "wb") as f:
            f.write(data)
        names = [i for i in listing(path)["items"] if i["type"] == "©nam"]
        self.assertEqual([(i["text"], i["request"]) for i in names], [("First", ["©nam"]), ("Second", []), ("First", [])])
        code, answer = plugin_read(path, "©nam")
        self.assertEqual(code, 0)
        self.assertIn("First", answer.get("text", "") + bytes.fromhex(answer.get("hex", "")).decode("latin-1"))


class Damaged(unittest.TestCase):
    """Copies of ffmpeg's keyed file with one fault each: the fault is
    refused and said, what is whole is listed, and the movie opens and
    describes as the undamaged one does."""

    @classmethod
    def setUpClass(cls):
        cls.source = movie("damage-source", "-movflags", "use_metadata_tags",
                           "-metadata", f"com.apple.quicktime.make={MAKE}",
                           "-metadata", f"com.apple.quicktime.model={MODEL}")
        with open(cls.source, "rb") as f:
            cls.bytes = f.read()
        cls.info = json.loads(run("info", cls.source, "--json").stdout)

    def damaged(self, name, change):
        data = bytearray(self.bytes)
        change(data)
        path = os.path.join(WORK, f"damaged-{name}.mov")
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_each_fault_is_refused_and_the_rest_still_opens(self):
        keys = self.bytes.index(b"keys")
        ilst = self.bytes.index(b"ilst")
        # The first item of the list and its 'data' box.
        first_item = ilst + 4
        first_data = self.bytes.index(b"data", first_item)

        def count(data):
            data[keys + 8:keys + 12] = (1000).to_bytes(4, "big")

        def past(data):
            data[first_item + 4:first_item + 8] = (7).to_bytes(4, "big")

        def cut(data):
            data[first_data - 4:first_data] = (12).to_bytes(4, "big")

        cases = (("count", count, [], "does not hold the keys it counts"),
                 ("past", past, [MODEL], "item key 7 names a key past the 3 keys"),
                 ("cut", cut, [MODEL], "the value of item key 1 is cut short"))
        for name, change, kept, reason in cases:
            with self.subTest(fault=name):
                path = self.damaged(name, change)
                answer = listing(path)
                self.assertEqual(answer["result"], 0)
                self.assertEqual(answer["describeResult"], 0)
                texts = [i["text"] for i in answer["items"] if i["place"] == "udta/meta/keys"]
                self.assertEqual([t for t in texts if t in (MAKE, MODEL)], kept)
                self.assertEqual(len(answer["refused"]), 1)
                self.assertEqual(answer["refused"][0]["place"], "udta/meta/keys")
                self.assertIn(reason, answer["refused"][0]["reason"])
                info = json.loads(run("info", path, "--json").stdout)
                self.assertEqual(info, self.info)
                frames = run("frames", path)
                self.assertEqual(frames.returncode, 0, frames.stderr)
                self.assertEqual(frames.stdout, run("frames", self.source).stdout)
                plain = run("userdata", path)
                self.assertIn(f"refused in udta/meta/keys: {answer['refused'][0]['reason']}", plain.stdout)


class CommandLine(unittest.TestCase):
    def test_listing_failures_exit_as_every_command_does(self):
        missing = os.path.join(WORK, "missing.mov")
        result = run("userdata", missing)
        self.assertEqual(result.returncode, 3)
        self.assertIn(missing, result.stderr)
        text = os.path.join(WORK, "notes.mov")
        with open(text, "w") as f:
            f.write("not a movie\n" * 40)
        result = run("userdata", text, "--json")
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.startswith("reelwick userdata: "), result.stderr)

    def test_a_type_is_four_characters_or_a_key_number(self):
        path = movie("udta-types", "-metadata", "title=Named")
        for request, listed in (("©nam", True), ("#1", False), ("#0", None), ("#16777216", None), ("nam", None)):
            with self.subTest(request=request):
                result = run("userdata", path, request, "--json")
                if listed is None:
                    # Not a type: taken as a second file, which is missing.
                    self.assertEqual(result.returncode, 3, result.stderr)
                    continue
                answer = json.loads(result.stdout)
                self.assertEqual(answer["type"], request)
                self.assertEqual(answer["result"], 0 if listed else 16)


if __name__ == "__main__":
    try:
        unittest.main()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
