#!/usr/bin/env python3
"""The help comes from each command's one table: `reelwick help CMD` and
`reelwick CMD --help` print the same text, the man page says the same
options, details and examples, every example in the man page runs, and
the one parser refuses bad command lines by naming the option."""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
WORK = tempfile.mkdtemp(prefix="reelwick-help-")
ENV = dict(os.environ, REELWICK_PREF_DIR=os.path.join(WORK, "prefs", "host", "app"))


def tool(*args, cwd=None):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, env=ENV, timeout=120, cwd=cwd)


def commands():
    text = tool("help").stdout
    lines = text.split("commands:\n")[1].split("\n\n")[0].splitlines()
    found = {}
    for line in lines:
        if line.startswith("  ") and not line.startswith("      "):
            name, _, usage = line.strip().partition(" ")
            found[name] = usage
    found.pop("help")
    return found


def words(text):
    return " ".join(text.split())


def help_parts(text):
    """(usage, summary, [(option, help)], [paragraph], [(example, shows)])
    of `help CMD`."""
    usage = text.splitlines()[0][len("usage: reelwick "):]
    blocks = text.split("\n\n")
    summary = words(blocks[1])
    options_text, _, rest = text.partition("\noptions:\n")[2].partition("\n\n")
    options = []
    for line in options_text.splitlines():
        if line.startswith("      "):
            options[-1][1] += " " + line.strip()
        elif line.strip() != "(none)":
            options.append([line.strip(), ""])
    rest, _, examples_text = rest.partition("examples:\n")
    paragraphs = [words(p) for p in rest.split("\n\n") if p.strip()]
    examples = []
    for line in examples_text.splitlines():
        if line.startswith("  reelwick "):
            examples.append([line[len("  reelwick "):], ""])
        elif line.startswith("      "):
            examples[-1][1] += " " + line.strip()
    return usage, summary, [(o, words(h)) for o, h in options], paragraphs, [(e, words(s)) for e, s in examples]


def untroff(text):
    return words(text.replace("\\-", "-").replace("\\e", "\\").replace("\\&", ""))


def man_sections():
    """The man page as {section: text}, and each command's part of COMMANDS
    (.SS) as {name: [(option, help)], paragraphs}."""
    page = tool("help", "--man").stdout
    sections = {}
    current = None
    for line in page.splitlines():
        if line.startswith(".SH "):
            current = line[4:]
            sections[current] = []
        elif current is not None:
            sections[current].append(line)
    per_command = {}
    name = None
    entry = None
    for line in sections["COMMANDS"]:
        if line.startswith(".SS "):
            name = untroff(line[4:])
            per_command[name] = {"options": [], "paragraphs": []}
            entry = None
        elif name is None:
            continue
        elif line == ".TP":
            entry = {"kind": "option", "lines": []}
            per_command[name]["options"].append(entry)
        elif line == ".PP":
            entry = {"kind": "paragraph", "lines": []}
            per_command[name]["paragraphs"].append(entry)
        elif entry is not None:
            entry["lines"].append(line)
    out = {}
    for name, parts in per_command.items():
        options = []
        for entry in parts["options"]:
            head = [l for l in entry["lines"] if l.startswith((".B ", ".I "))]
            option = " ".join(untroff(l[3:]) for l in head)
            body = [l for l in entry["lines"] if not l.startswith((".B ", ".I ", ".br"))]
            options.append((option, untroff(" ".join(body))))
        out[name] = (options, [untroff(" ".join(e["lines"])) for e in parts["paragraphs"]])
    examples = []
    lines = sections["EXAMPLES"]
    for i, line in enumerate(lines):
        if line == ".TP":
            examples.append((untroff(lines[i + 1][len(".B reelwick "):]), untroff(lines[i + 2])))
    return sections, out, examples


class OneTable(unittest.TestCase):
    def test_help_command_and_command_help_are_one_text(self):
        for name in commands():
            with self.subTest(command=name):
                asked = tool("help", name)
                self.assertEqual(asked.returncode, 0, asked.stderr)
                for flag in ("--help", "-h"):
                    self.assertEqual(tool(name, flag).stdout, asked.stdout)
                # Asked for among other arguments, even wrong ones.
                self.assertEqual(tool(name, "--bogus", "--help").stdout, asked.stdout)
                usage, summary, options, paragraphs, examples = help_parts(asked.stdout)
                self.assertEqual(usage, f"{name} {commands()[name]}".strip())
                self.assertTrue(summary)
                # Every option the synopsis names is explained.
                named = set(re.findall(r"(?<![\w-])(--?[a-z][\w-]*)", commands()[name]))
                self.assertEqual(named, {o.split()[0] for o, _ in options})
                self.assertTrue(all(h for _, h in options))
        self.assertEqual(tool("help", "nothing").returncode, 2)

    def test_the_man_page_says_what_the_help_says(self):
        sections, per_command, man_examples = man_sections()
        for needed in ("COMMANDS", "POSITIONS AND UNITS", "EXAMPLES", "ENVIRONMENT", "EXIT STATUS"):
            self.assertIn(needed, sections)
        all_examples = []
        for name in commands():
            with self.subTest(command=name):
                _, _, options, paragraphs, examples = help_parts(tool("help", name).stdout)
                man_options, man_paragraphs = per_command[name]
                self.assertEqual(man_options, options)
                self.assertEqual(man_paragraphs, paragraphs)
                all_examples += examples
        self.assertEqual(sorted(man_examples), sorted(all_examples))
        # Every command has an example, and the units are explained.
        self.assertEqual({e.split()[0] for e, _ in man_examples}, set(commands()))
        units = untroff(" ".join(sections["POSITIONS AND UNITS"]))
        for word in ("frames", "seconds", "timecode", "drop-frame", "ticks", "254016000000"):
            self.assertIn(word, units)
        # The record's fields, each with its unit.
        info = help_parts(tool("help", "info").stdout)[3]
        for field in ("rateScale (+162): the time scale of the frame rate: units a second",
                      "duration (+170): the picture's length in rateScale units"):
            self.assertTrue(any(p.startswith(field) for p in info), field)

    def test_every_example_runs(self):
        _, _, examples = man_sections()
        clip = os.path.join(WORK, "clip.mov")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4",
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4", "-ac", "2",
                        "-c:v", "mpeg4", "-q:v", "4", "-c:a", "pcm_s16le", "-timecode", "01:00:00:00", clip],
                       check=True)
        files = {"clip.mov": clip, "dv.mov": os.path.join(FIXTURES, "dv_ntsc.mov"),
                 "dv.dv": os.path.join(FIXTURES, "dv_ntsc.dv"), "df.mov": os.path.join(FIXTURES, "timecode_df.mov")}
        self.assertGreaterEqual(len(examples), len(commands()))
        for line, _ in examples:
            with self.subTest(example=line):
                folder = tempfile.mkdtemp(dir=WORK)
                for name, path in files.items():
                    shutil.copy(path, os.path.join(folder, name))
                args = shlex.split(line)
                run = tool(*args, cwd=folder)
                self.assertEqual(run.returncode, 0, f"{line}: {run.stderr}")
                for made in re.findall(r"-o (\S+)", line) + [a for a in args[2:3] if a.endswith("d.mov")]:
                    self.assertTrue(os.path.exists(os.path.join(folder, made)), made)


class OneParser(unittest.TestCase):
    def test_bad_command_lines_name_what_is_wrong(self):
        movie = os.path.join(FIXTURES, "dv_pal.mov")
        out = os.path.join(WORK, "x.png")
        cases = [
            (("info", movie, "--bogus"), "unknown option --bogus (reelwick help info lists the options)"),
            (("frame", movie, "--frame"), "--frame needs a value (N)"),
            (("frame", movie, "--frame", "1", "--frame", "2", "-o", out), "--frame is given twice"),
            (("frame", movie, "--frame", "1", "--time", "2", "-o", out), "takes --frame or --time, not both"),
            (("frame", movie, "-o", out), "needs one of --frame N, --time SECONDS, --timecode TC, --ticks T"),
            (("frame", movie, "--frame", "1"), "needs -o OUT"),
            (("frame", "--frame", "1", "-o", out), "needs a file"),
            (("frame", movie, movie, "--frame", "1", "-o", out), "takes one file, not also"),
            (("info", movie, "--record=yes"), "--record takes no value"),
            (("trim", movie), "needs a source and a destination"),
            (("startup", "--app-type", "x"), "--app-type needs a number, not \"x\""),
            (("startup", "--multiple-sequences", "maybe"), "--multiple-sequences takes on or off"),
            (("timecode", movie, "--frame", "x"), "--frame \"x\" is not a frame number"),
            (("timecode", movie, "--time", "1,5"), "--time \"1,5\" is not a time in seconds"),
            (("timecode", movie, "--timecode", "00:00:00:25"), "has frame 25"),
            (("audio", movie, "-o", out + ".wav", "--start", "1", "--from", "1s"), "not both"),
            (("trim", movie, out + ".mov", "--start", "0", "--to", "5"), "not both"),
            (("sheet", movie, "-o", out, "--frames", "3", "--every", "1"), "takes --frames or --every, not both"),
            (("userdata", movie, "wrtr", "--set-text", "x", "--set-file", movie), "takes --set-text or --set-file"),
            (("userdata", movie, "wrtr", "--set-text", "x", "--json", "--app-type", "2"), "--json is for reading"),
            (("formats", "extra"), "takes"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                run = tool(*args)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertTrue(run.stderr.startswith(f"reelwick {args[0]}: "), run.stderr)
                self.assertIn(message, run.stderr)

    def test_the_forms_the_parser_reads(self):
        movie = os.path.join(FIXTURES, "timecode_df.mov")
        plain = tool("timecode", movie, "--frame", "3", "--json").stdout
        self.assertEqual(tool("timecode", movie, "--frame=3", "--json").stdout, plain)
        self.assertEqual(tool("timecode", "--json", "--frame", "3", movie).stdout, plain)
        # After "--" an argument that looks like an option is an argument.
        run = tool("info", "--", "--not-an-option")
        self.assertEqual(run.returncode, 3)
        self.assertIn("cannot open --not-an-option", run.stderr)
        # The console command's own options pass through after its name.
        run = tool("console", "qt.listdeep", "--verbose")
        self.assertEqual(run.returncode, 0, run.stderr)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]])
