#!/usr/bin/env python3
"""The user data a host reads, against exiftool's reading of the same files.

For every fixture (the ffmpeg command's, GStreamer's, libquicktime's, the
files exiftool and AtomicParsley tagged, and the timecode fixtures), each
movie text item exiftool reads (its UserData group: moov/udta items such as
'©nam' and 3GPP-style ones such as 'auth'; its ItemList group: moov/udta/
meta/ilst items) is asked for by its type through `reelwick userdata`, as a
host asks: the item must be there and, for a text item, its text equal
exiftool's.

The 'keys'/'mdta' items exiftool reads (its Keys group, moov/meta) are not
reached by a type: the listing of every item (`reelwick userdata FILE
--json`) must hold each with exiftool's text.

Comparisons that fail through a fault being mended elsewhere are listed in
tests/support/known-faults.txt.
"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import known_faults  # noqa: E402  (found through the path above)

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
PREFS = tempfile.TemporaryDirectory(prefix="userdata-peer-")
ENV = dict(os.environ, REELWICK_PREF_DIR=PREFS.name)
CHECKS = known_faults.Checks("userdata")
check = CHECKS.check


# Item types whose payload is not text: track and disc numbers, the chapter
# list, tempo, flags and cover art.
NOT_TEXT = {b"trkn", b"disk", b"chpl", b"tmpo", b"cpil", b"pgap", b"covr", b"rtng", b"stik"}


def fixture_files():
    folders = [os.path.join(FIXTURES, sub) for sub in ("", "gstreamer", "libquicktime", "tagged")]
    folders.append(os.path.join(FIXTURES, "..", "timecode", "fixtures"))
    return sorted(os.path.normpath(f) for folder in folders
                  for pattern in ("*.mov", "*.mp4", "*.m4a", "*.3gp") for f in glob.glob(os.path.join(folder, pattern)))


def exiftool_items(paths):
    """{path: [(group, item type as bytes or key name, text)]}: exiftool's
    movie-level user data, item list and keys, with each tag's stored id."""
    run = subprocess.run(["exiftool", "-j", "-G1", "-a", "-H", "-n", "-UserData:all", "-ItemList:all", "-Keys:all",
                          *paths], capture_output=True, text=True)
    found = {}
    for entry in json.loads(run.stdout or "[]"):
        items = []
        for name, tag in entry.items():
            group = name.split(":", 1)[0]
            if group not in ("UserData", "ItemList", "Keys") or not isinstance(tag, dict):
                continue
            ident, value = str(tag.get("id", "")), tag.get("val")
            if group == "Keys":
                items.append((group, ident, value))
                continue
            # exiftool writes the copyright sign of '©nam' as '?' in its JSON.
            if len(ident) == 4:
                kind = (b"\xa9" + ident[1:].encode("latin-1")) if ident[0] == "?" else ident.encode("latin-1")
                items.append((group, kind, value))
        found[os.path.normpath(entry["SourceFile"])] = items
    return found


def text_of(item):
    """The text of an item as the host gets it: a QuickTime text item (16-bit
    size, 16-bit language, the text) or a 3GPP one (version and flags, a
    packed language, the text ending in a zero); None when it is neither."""
    if len(item) >= 4 and int.from_bytes(item[:2], "big") == len(item) - 4:
        return item[4:].decode("utf-8", "replace")
    if len(item) >= 7 and item[:4] == bytes(4):
        return item[6:].rstrip(b"\0").decode("utf-8", "replace")
    return None


def read_item(path, kind):
    """(result code, the item's bytes) as `reelwick userdata` reads them."""
    run = subprocess.run([os.fsencode(TOOL), b"userdata", os.fsencode(path), kind, b"--json"], capture_output=True,
                         env=ENV)
    answer = json.loads(run.stdout.decode("utf-8").splitlines()[0])
    if answer.get("result") != 0:
        return answer.get("result"), None
    if "hex" in answer:
        return 0, bytes.fromhex(answer["hex"])
    return 0, answer["text"].encode("latin-1")


def listed_items(path):
    """Every item `reelwick userdata FILE --json` lists, as dictionaries;
    None when the listing is not there."""
    run = subprocess.run([TOOL, "userdata", path, "--json"], capture_output=True, text=True, env=ENV)
    if run.returncode != 0 or not run.stdout.startswith("{"):
        return None
    answer = json.loads(run.stdout.splitlines()[0])
    for value in answer.values():
        if isinstance(value, list):
            return value
    return []


def same_key_value(key, peer, text):
    """A key's stored text against exiftool's value: ISO 6709 locations as
    numbers, dates by their digits, the rest as text."""
    if key.endswith("ISO6709"):
        ours = [float(x) for x in re.findall(r"[+-][0-9.]+", text)]
        theirs = [float(x) for x in str(peer).split()]
        return len(ours) == len(theirs) and all(abs(a - b) < 1e-6 for a, b in zip(ours, theirs))
    if key.endswith("date"):
        return re.sub(r"\D", "", text) == re.sub(r"\D", "", str(peer))
    return text == str(peer)


def main():
    files = fixture_files()
    peers = exiftool_items(files)
    compared = 0
    for path in files:
        name = os.path.relpath(path, FIXTURES)
        items = peers.get(path, [])
        keys = [(kind, value) for group, kind, value in items if group == "Keys"]
        for group, kind, value in items:
            if group == "Keys":
                continue
            what = kind.decode("latin-1").replace("\xa9", "(c)")
            result, item = read_item(path, kind)
            compared += 1
            if not check(name, f"'{what}' read", result == 0, f"result {result}; exiftool's {group} reads {value!r}"):
                continue
            # Items that hold numbers or lists rather than text: exiftool
            # shows what it made of them, so only their presence is compared.
            if kind not in NOT_TEXT:
                text = text_of(item)
                check(name, f"'{what}' as exiftool", text == str(value), f"{text!r} against exiftool's {value!r}")
        if keys:
            listed = listed_items(path)
            if not check(name, "keys listed", listed is not None, "no listing of the file's items"):
                continue
            texts = [str(item.get("text", "")) for item in listed]
            for key, value in keys:
                compared += 1
                check(name, f"key '{key}' as exiftool", any(same_key_value(key, value, t) for t in texts),
                      f"exiftool's {value!r} not among {texts}")
    failures = CHECKS.finish()
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(files)} files, {compared} items against exiftool, {len(failures)} failures, "
          f"{len(CHECKS.known)} known")
    return 1 if failures or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
