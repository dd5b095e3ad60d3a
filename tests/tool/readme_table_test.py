#!/usr/bin/env python3
"""The README's table of commands against the tool itself: the same
commands and options as `reelwick help`, the --json keys each command
really prints, and each command's failure paths (a missing file, an
unreadable one, one that is not a movie, an unknown option) with the exit
code the table gives and a message that names the file or the option."""
import json
import os
import re
import shutil
import stat
import subprocess
import tempfile
import unittest

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
README = os.path.join(os.environ["REELWICK_SOURCE_DIR"], "README.md")

WORK = tempfile.mkdtemp(prefix="reelwick-readme-")
os.chmod(WORK, 0o777)
PREFS = os.path.join(WORK, "prefs", "host", "app")


def run(*args, user=None):
    env = dict(os.environ, REELWICK_PREF_DIR=PREFS)
    prefix = []
    if user is not None:
        prefix = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"]
    return subprocess.run([*prefix, TOOL, *args], capture_output=True, text=True, env=env, timeout=120, cwd=WORK)


def table():
    with open(README) as f:
        text = f.read()
    body = text[text.index("<!-- command table"):text.index("<!-- end of command table -->")]
    rows = {}
    for line in body.splitlines():
        if not line.startswith("| `"):
            continue
        cells = [c.strip() for c in re.split(r"(?<!\\)\|", line)[1:-1]]
        name = cells[0].strip("`")
        usage = cells[1].strip("`").replace("\\|", "|")
        keys = re.findall(r"`(\w+)(?:\[\])?`", cells[2])
        codes = {int(c) for c in cells[3].split(",")}
        rows[name] = {"usage": usage, "keys": keys, "codes": codes, "keys_text": cells[2]}
    return rows


def help_commands():
    text = run("help").stdout
    lines = text.split("commands:\n")[1].split("\n\n")[0].splitlines()
    commands = {}
    for line in lines:
        if line.startswith("  ") and not line.startswith("      "):
            name, _, usage = line.strip().partition(" ")
            commands[name] = usage
    commands.pop("help")
    return commands


def flat_keys(value, prefix=""):
    """Keys of a JSON answer, with the keys of objects in arrays."""
    keys = set()
    if isinstance(value, dict):
        for key, member in value.items():
            keys.add(key)
            keys |= flat_keys(member)
    elif isinstance(value, list):
        for item in value:
            keys |= flat_keys(item)
    return keys


# How each command that takes files is run on one: FILE stands for the
# file, OUT for a file it may write.
FILE_COMMANDS = {
    "analysis": ["FILE"], "asyncframes": ["FILE"], "atoms": ["FILE"], "audio": ["FILE", "-o", "OUT.wav"],
    "copy": ["FILE", "OUT.mov"], "dvinfo": ["FILE"], "frame": ["FILE", "--frame", "0", "-o", "OUT.png"],
    "frames": ["FILE"], "info": ["FILE"], "move": ["FILE", "OUT.mov"], "pixelformats": ["FILE"],
    "sampletable": ["FILE"], "settimecode": ["FILE", "--start", "01:00:00:00", "--rate", "25"],
    "timecode": ["FILE", "--frame", "0"], "tracks": ["FILE"], "trim": ["FILE", "OUT.mov", "--start", "0", "--end", "5",
                                                      "--timebase", "25"],
    "userdata": ["FILE", "wrtr"], "sheet": ["FILE", "-o", "OUT.png", "--frames", "2", "--width", "320"],
}
# The unknown option goes first: after console's NAME come the console
# command's own arguments.
OTHER_COMMANDS = {"codecs": [], "console": ["qt.listdeep"], "formats": [], "startup": []}

# The files each --json command is run on: together they make the plug-in
# write every key the table documents.
JSON_FILES = ["dv_ntsc.mov", "dv_ntsc.dv", "h264_bframes.mp4", "aac_stereo.m4a", "timecode_df.mov",
              "prores_4444_alpha.mov", "dvcprohd_1080i50.mov", "dv_ntsc_wide.dv", "h264_bt709_full.mp4",
              "mpeg4_gama28.mov"]


def user_data_copies():
    """Two copies of a movie, one with a text 'wrtr' item, one with a
    length-prefixed (not text) one, written by the tool's write form."""
    copies = []
    for name, item in (("text", b"A. Writer"), ("binary", b"\x00\x09A. Writer")):
        path = os.path.join(WORK, f"userdata-{name}.mov")
        shutil.copy(os.path.join(FIXTURES, "dv_ntsc.mov"), path)
        source = os.path.join(WORK, f"userdata-{name}.bin")
        with open(source, "wb") as f:
            f.write(item)
        written = run("userdata", path, "wrtr", "--set-file", source, "--app-type", "2")
        assert written.returncode == 0, written.stderr
        copies.append(path)
    return copies


def text_item_copy():
    """A copy of a movie with a '©cmt' text item written by --set-text,
    whose read form shows the item's entries."""
    path = os.path.join(WORK, "userdata-textitem.mov")
    shutil.copy(os.path.join(FIXTURES, "dv_ntsc.mov"), path)
    written = run("userdata", path, "©cmt", "--set-text", "A. Writer", "--app-type", "2")
    assert written.returncode == 0, written.stderr
    return path


def keyed_copies():
    """A movie whose make is in keyed metadata (as ffmpeg writes it with
    use_metadata_tags), and a copy whose 'keys' box counts more keys than
    it holds, for the listing form of userdata."""
    path = os.path.join(WORK, "keyed.mov")
    made = subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=25:duration=0.12",
                           "-c:v", "mpeg4", "-movflags", "use_metadata_tags", "-metadata",
                           "com.apple.quicktime.make=Maker", path], capture_output=True, text=True)
    assert made.returncode == 0, made.stderr
    with open(path, "rb") as f:
        data = bytearray(f.read())
    at = data.index(b"keys")
    data[at + 8:at + 12] = (0xFFFFFF).to_bytes(4, "big")
    damaged = os.path.join(WORK, "keyed-damaged.mov")
    with open(damaged, "wb") as f:
        f.write(data)
    return [path, damaged]


def line(command, path):
    out = os.path.join(WORK, "out")
    return [a.replace("FILE", path).replace("OUT", out) if a.startswith(("FILE", "OUT")) else a
            for a in FILE_COMMANDS[command]]


class Table(unittest.TestCase):
    def test_lists_every_command_with_the_options_help_gives(self):
        rows = table()
        self.assertEqual(sorted(rows), sorted(help_commands()))
        for name, usage in help_commands().items():
            with self.subTest(command=name):
                self.assertEqual(rows[name]["usage"], usage)
        # Every command is run below, with or without a file.
        self.assertEqual(sorted(set(FILE_COMMANDS) | set(OTHER_COMMANDS)), sorted(rows))

    def test_json_keys_are_the_ones_printed(self):
        rows = table()
        for name, row in rows.items():
            takes_json = "--json" in row["usage"]
            with self.subTest(command=name):
                self.assertEqual(bool(row["keys"]), takes_json)
            if not takes_json:
                continue
            printed = set()
            files = [os.path.join(FIXTURES, f) for f in JSON_FILES]
            if name == "userdata":
                # No fixture holds the item asked for: copies get a text
                # item and one that is not text.
                files += user_data_copies()
            runs = [[]] if name not in FILE_COMMANDS else [line(name, f) for f in files]
            if name == "userdata":
                # Without a type every item is listed, keyed metadata and
                # what was refused in it too.
                runs += [[f] for f in files + keyed_copies()]
                runs.append([text_item_copy(), "©cmt"])
            for args in runs:
                result = run(name, *args, "--json")
                self.assertIn(result.returncode, row["codes"], result.stderr)
                for text in result.stdout.splitlines():
                    printed |= flat_keys(json.loads(text))
            if name in FILE_COMMANDS and row["usage"].startswith("FILE..."):
                # Several files: each answer carries its file, and a file
                # that does not open gets its line.
                result = run(name, os.path.join(FIXTURES, JSON_FILES[0]), os.path.join(WORK, "missing.mov"),
                             *FILE_COMMANDS[name][1:], "--json")
                answers = [json.loads(t) for t in result.stdout.splitlines()]
                self.assertEqual(len(answers), 2, result.stdout)
                missing = os.path.join(WORK, "missing.mov")
                self.assertEqual(sorted(answers[1]), ["error", "file", "openResult"], answers[1])
                self.assertEqual((answers[1]["file"], answers[1]["openResult"]), (missing, -43))
                # The line says why in the words of the message.
                self.assertIn(missing, answers[1]["error"])
                self.assertIn("(code -43: file not found)", answers[1]["error"])
                self.assertIn(answers[1]["error"], result.stderr)
                self.assertEqual(answers[0]["file"], os.path.join(FIXTURES, JSON_FILES[0]))
                self.assertEqual(result.returncode, 3)
                printed -= {"file", "openResult", "error"}
            # No fixture marks 2:3 pulldown (the description tests patch
            # copies for that), so info's two pulldown fields are only
            # checked to be documented, not seen.
            unseen = {"pulldown", "pulldownValid"} if name == "info" else set()
            with self.subTest(command=name, keys="documented and printed"):
                self.assertEqual(sorted(printed | unseen), sorted(set(row["keys"])))


class ManyFiles(unittest.TestCase):
    def test_each_answer_is_headed_by_its_file(self):
        rows = table()
        first, second = (os.path.join(FIXTURES, name) for name in ("dv_ntsc.mov", "timecode_df.mov"))
        many = [name for name in FILE_COMMANDS if rows[name]["usage"].startswith("FILE...")]
        self.assertGreaterEqual(len(many), 8)
        for name in many:
            with self.subTest(command=name):
                result = run(name, first, second, *FILE_COMMANDS[name][1:])
                self.assertIn(result.returncode, rows[name]["codes"], result.stderr)
                heads = [line for line in result.stdout.splitlines() if line.startswith("file: ")]
                self.assertEqual(heads, [f"file: {first}", f"file: {second}"])
                # Alone, a file's answer is not headed.
                self.assertNotIn("file: ", run(name, first, *FILE_COMMANDS[name][1:]).stdout.splitlines()[0])


class FailurePaths(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.not_movie = os.path.join(WORK, "notes.mov")
        with open(cls.not_movie, "w") as f:
            f.write("a text file named like a movie\n" * 20)
        cls.unreadable = os.path.join(WORK, "locked.mov")
        shutil.copy(os.path.join(FIXTURES, "dv_pal.mov"), cls.unreadable)
        os.chmod(cls.unreadable, 0)
        # Root reads any file; the unreadable case runs as nobody there.
        cls.user = 65534 if os.geteuid() == 0 else None
        if cls.user is not None:
            os.makedirs(os.path.dirname(PREFS), exist_ok=True)
            for folder, _, _ in os.walk(os.path.join(WORK, "prefs")):
                os.chmod(folder, 0o777)

    def check(self, command, args, code, names, reason="", user=None):
        result = run(command, *args, user=user)
        self.assertEqual(result.returncode, code, result.stderr)
        self.assertIn(code, table()[command]["codes"])
        self.assertTrue(result.stderr.startswith(f"reelwick {command}: "), result.stderr)
        self.assertIn(names, result.stderr)
        self.assertIn(reason, result.stderr)

    def test_every_command_that_takes_a_file(self):
        missing = os.path.join(WORK, "missing.mov")
        for command in FILE_COMMANDS:
            with self.subTest(command=command, case="missing"):
                self.check(command, line(command, missing), 3, missing, "(code -43: file not found)")
            with self.subTest(command=command, case="not a movie"):
                self.check(command, line(command, self.not_movie), 1, self.not_movie,
                           "(code -2048: not a movie file)")
            if self.user is not None or os.geteuid() != 0:
                with self.subTest(command=command, case="unreadable"):
                    self.check(command, line(command, self.unreadable), 3, self.unreadable,
                               "(code -54: permission denied)", user=self.user)
            with self.subTest(command=command, case="bad option"):
                self.check(command, line(command, os.path.join(FIXTURES, "dv_pal.mov")) + ["--bogus"], 2,
                           "--bogus")

    def test_commands_without_a_file_refuse_a_bad_option(self):
        for command, args in OTHER_COMMANDS.items():
            with self.subTest(command=command):
                self.check(command, ["--bogus"] + args, 2, "--bogus")


if __name__ == "__main__":
    unittest.main()
