#!/usr/bin/env python3
"""What the tool refuses, how it words what fails, and the bounds it keeps.

Every refusal leaves the files as they were; every failure says on standard
error which file, which step and why, in words that differ for each reason
the system gives; no input makes a command hang, blow up or crash.
"""
import fcntl
import hashlib
import os
import random
import resource
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
WORK = tempfile.mkdtemp(prefix="reelwick-failures-")
PREFS = os.path.join(WORK, "prefs", "host", "app")


def env():
    return dict(os.environ, REELWICK_PREF_DIR=PREFS)


def run(*args, timeout=60, prefix=()):
    return subprocess.run([*prefix, TOOL, *args], capture_output=True, text=True, env=env(), timeout=timeout)


def run_with_peak(*args):
    """(exit code, standard output, standard error, peak resident MB) of a command."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen([TOOL, *args], stdout=out, stderr=err, env=env())
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return (process.returncode, out.read().decode(errors="replace"), err.read().decode(errors="replace"),
                usage.ru_maxrss / 1024.0)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def listing(folder):
    return sorted(os.listdir(folder))


def copy(fixture, folder, name=None):
    path = os.path.join(folder, name or fixture)
    shutil.copyfile(os.path.join(FIXTURES, fixture), path)
    return path


def box(kind, payload):
    return struct.pack(">I4s", 8 + len(payload), kind) + payload


def boxes(data, at, end):
    """(type, start, size) of the boxes from `at` to `end`."""
    out = []
    while at + 8 <= end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        if size < 8 or at + size > end:
            break
        out.append((kind, at, size))
        at += size
    return out


def find(data, path):
    """The first box along a path of types from the top; (start, size)."""
    at, end = 0, len(data)
    found = None
    for kind in path:
        match = [b for b in boxes(data, at, end) if b[0] == kind]
        if not match:
            return None
        found = match[0][1:]
        at, end = found[0] + 8, found[0] + found[1]
    return found


def starts_along(data, path):
    """The start of each box along a path of types from the top."""
    at, end = 0, len(data)
    starts = []
    for kind in path:
        match = [b for b in boxes(data, at, end) if b[0] == kind][0]
        starts.append(match[1])
        at, end = match[1] + 8, match[1] + match[2]
    return starts


def insert(data, enclosing, where, payload):
    """`data` with `payload` inserted at `where`, each box starting at one of
    `enclosing` grown by its length. Only for files whose movie box follows
    the media data, so no chunk offset moves."""
    data = bytearray(data)
    for start in enclosing:
        size = struct.unpack(">I", data[start:start + 4])[0]
        data[start:start + 4] = struct.pack(">I", size + len(payload))
    return bytes(data[:where] + payload + data[where:])


class Refusals(unittest.TestCase):
    """What the tool cannot do as asked is refused with exit 2, a message
    naming the option, and every file left as it was."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(dir=WORK)
        self.movie = copy("dv_pal.mov", self.folder)
        os.link(self.movie, os.path.join(self.folder, "hard.mov"))

    def refused(self, args, message):
        before = {name: digest(os.path.join(self.folder, name)) for name in listing(self.folder)}
        result = run(*args)
        self.assertEqual(result.returncode, 2, (args, result.stdout, result.stderr))
        self.assertIn(message, result.stderr, args)
        after = {name: digest(os.path.join(self.folder, name)) for name in listing(self.folder)}
        self.assertEqual(after, before, args)

    def test_trim_ranges_that_keep_nothing_and_destinations_that_are_the_source(self):
        m = self.movie
        out = os.path.join(self.folder, "out.mov")
        cases = [
            (("--start", "13", "--end", "5"), out, "--start 13 lies at or past the end of"),
            (("--start", "1000", "--end", "5"), out, "--start 1000 lies at or past the end of"),
            (("--start", "0", "--end", "0"), out, "--end 0 keeps nothing"),
            (("--start", "-1", "--end", "5"), out, "--start -1 lies before the movie's start"),
            (("--start", "0", "--end", "-3"), out, "--end -3 keeps nothing"),
            # Less than half a unit of the movie's time scale rounds to nothing.
            (("--start", "0", "--end", "1", "--timebase", "100000"), out, "--end 1 keeps less than one unit"),
            (("--start", "0", "--end", "5"), m, "is the source file"),
            (("--start", "0", "--end", "5"), os.path.join(self.folder, "hard.mov"), "is the source file"),
            (("--start", "0", "--end", "5"), os.path.join(self.folder, ".", "x", "..", "dv_pal.mov"),
             "is the source file"),
        ]
        for options, destination, message in cases:
            with self.subTest(options=options, destination=destination):
                timebase = () if "--timebase" in options else ("--timebase", "25")
                self.refused(("trim", m, destination, *options, *timebase), message)
        # The last frame alone is a range that keeps something.
        result = run("trim", m, out, "--start", "12", "--end", "1", "--timebase", "25")
        self.assertEqual(result.returncode, 0, result.stderr)
        os.unlink(out)

    def test_timecodes_that_do_not_parse_or_fit_their_rate(self):
        cases = [
            ("garbage", "25", "is not written HH:MM:SS:FF"),
            ("99:99:99:99", "25", "has hours past 23"),
            ("23:60:00:00", "25", "has minutes past 59"),
            ("23:00:60:00", "25", "has seconds past 59"),
            ("01:00:00:30", "25", "has frame 30, but --rate 25 counts frames 0 to 24"),
            ("01:00:00:24", "24", "has frame 24"),
            ("-01:00:00:00", "25", "is not written HH:MM:SS:FF"),
            ("01:00:00", "25", "is not written HH:MM:SS:FF"),
            ("01:00:00:00:00", "25", "is not written HH:MM:SS:FF"),
            ("001:00:00:00", "25", "is not written HH:MM:SS:FF"),
            ("01:00:00;00", "25", "counts drop-frame (';'), which only --rate 30 has"),
            ("01:01:00;01", "30", "names a frame drop-frame counting skips"),
        ]
        for start, rate, message in cases:
            with self.subTest(start=start, rate=rate):
                self.refused(("settimecode", self.movie, "--start", start, "--rate", rate),
                             '--start "%s" %s' % (start, message))
        # What fits is written: the last frame of a day, and a frame drop-frame
        # counting keeps (into a movie of that rate: a timecode of another
        # rate than the movie's is refused).
        ntsc = copy("timecode_df.mov", self.folder)
        for movie, start, rate in ((self.movie, "23:59:59:24", "25"), (ntsc, "01:10:00;00", "30"),
                                   (ntsc, "01:01:00;02", "30")):
            with self.subTest(start=start, rate=rate):
                result = run("settimecode", movie, "--start", start, "--rate", rate)
                self.assertEqual(result.returncode, 0, result.stderr)

    def test_audio_onto_its_input_and_past_the_end(self):
        self.refused(("audio", self.movie, "-o", self.movie), "is the input file")
        self.refused(("audio", self.movie, "-o", os.path.join(self.folder, "hard.mov")), "is the input file")
        self.refused(("audio", self.movie, "-o", os.path.join(self.folder, "a.wav"), "--frames", "50000000"),
                     "--frames 50000000 runs past the end: the sound has 24960 frames from --start 0")

    def test_user_data_written_under_an_application_that_does_not_write(self):
        self.refused(("userdata", self.movie, "wrtr", "--set-text", "x"), "nothing was written (use --app-type 2)")
        self.refused(("userdata", self.movie, "wrtr", "--set-text", "x", "--app-type", "1"), "--app-type 1")
        result = run("userdata", self.movie, "wrtr", "--set-text", "x", "--app-type", "2")
        self.assertEqual(result.returncode, 0, result.stderr)


class Pipes(unittest.TestCase):
    """A pipe with no writer is refused by every command at once."""

    def test_every_command_refuses_a_pipe(self):
        folder = tempfile.mkdtemp(dir=WORK)
        pipe = os.path.join(folder, "no-writer.mov")
        os.mkfifo(pipe)
        wav = os.path.join(folder, "a.wav")
        commands = [
            ("info", pipe), ("tracks", pipe), ("atoms", pipe), ("audio", pipe, "-o", wav),
            ("userdata", pipe, "FIEL"), ("settimecode", pipe, "--start", "01:00:00:00", "--rate", "25"),
            ("trim", pipe, os.path.join(folder, "t.mov"), "--start", "0", "--end", "5", "--timebase", "25"),
            ("copy", pipe, os.path.join(folder, "c.mov")),
            ("userdata", copy("dv_pal.mov", folder), "wrtr", "--set-file", pipe, "--app-type", "2"),
        ]
        for args in commands:
            with self.subTest(args=args):
                began = time.monotonic()
                result = run(*args, timeout=10)
                elapsed = time.monotonic() - began
                self.assertNotEqual(result.returncode, 0)
                self.assertTrue(result.stderr.strip())
                self.assertLess(elapsed, 1.0, "the refusal took %.2f s" % elapsed)
                if args[0] != "userdata" or "--set-file" not in args:
                    self.assertIn("not a regular file", result.stderr)
        self.assertEqual(listing(folder), ["dv_pal.mov", "no-writer.mov"])


def can_unshare():
    try:
        return subprocess.run(["unshare", "-m", "true"], capture_output=True, timeout=10).returncode == 0
    except (OSError, subprocess.SubprocessError):
        return False


def in_private_mount(script):
    """Runs a shell script in a mount namespace of its own, so the file
    systems it mounts vanish with it."""
    return subprocess.run(["unshare", "-m", "sh", "-e", "-c", script], capture_output=True, text=True, env=env(),
                          timeout=120)


class SystemErrors(unittest.TestCase):
    """Each reason the system gives for a failed write is worded in its own
    way, with the file and the step; the file written is left as it was."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(dir=WORK)
        self.movie = copy("dv_pal.mov", self.folder)

    def settimecode(self, path, prefix=()):
        return run("settimecode", path, "--start", "01:00:00:00", "--rate", "25", prefix=prefix)

    def failed(self, result, reason, path, code=3):
        # 3: the system's reason about the file itself; 1: the engine's.
        self.assertEqual(result.returncode, code, result.stderr)
        self.assertIn(path, result.stderr)
        self.assertIn(reason, result.stderr)
        return result.stderr

    def test_each_reason_has_its_own_words(self):
        seen = {}
        missing = os.path.join(self.folder, "missing.mov")
        seen["not found"] = self.failed(self.settimecode(missing), "(code -43: file not found)", missing)

        out = os.path.join(self.folder, "no", "such", "folder", "t.mov")
        seen["no folder"] = self.failed(
            run("trim", self.movie, out, "--start", "0", "--end", "5", "--timebase", "25"),
            "creating %s failed (code -120: the folder does not exist)" % out, out)
        self.assertIn("the trimmed copy was not written", seen["no folder"])

        seen["not a file"] = self.failed(self.settimecode(self.folder), "(code -1302: not a regular file", self.folder)

        # Another writer holding the file's lock: this one waits, then says so.
        before = digest(self.movie)
        with open(self.movie, "rb+") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            seen["busy"] = self.failed(self.settimecode(self.movie), "locking %s failed (code -47: the file is busy" %
                                       self.movie, self.movie)
        self.assertEqual(digest(self.movie), before)

        if os.geteuid() == 0 and shutil.which("setpriv"):
            # Root may write any file; the same command as another user may not.
            os.chmod(WORK, 0o755)
            os.chmod(self.folder, 0o777)
            os.chmod(self.movie, 0o644)
            os.makedirs(os.path.dirname(PREFS), exist_ok=True)
            seen["permission"] = self.failed(
                self.settimecode(self.movie, prefix=("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                                     "env", "REELWICK_PREF_DIR=" + os.path.join(self.folder, "p"))),
                "opening for writing %s failed (code -54: permission denied)" % self.movie, self.movie)
        elif os.geteuid() != 0:
            os.chmod(self.movie, 0o444)
            seen["permission"] = self.failed(self.settimecode(self.movie), "(code -54: permission denied)", self.movie)
            os.chmod(self.movie, 0o644)
        self.assertEqual(digest(self.movie), before)

        locked = subprocess.run(["chattr", "+i", self.movie], capture_output=True)
        if locked.returncode == 0:
            try:
                seen["immutable"] = self.failed(self.settimecode(self.movie),
                                                "(code -45: the file is locked against changes)", self.movie)
            finally:
                subprocess.run(["chattr", "-i", self.movie], check=True)
            self.assertEqual(digest(self.movie), before)

        if can_unshare():
            mount = os.path.join(self.folder, "mnt")
            os.mkdir(mount)
            inner = os.path.join(mount, "dv_pal.mov")
            script = ('mount -t tmpfs -o size=8m tmpfs {m}; cp {src} {m}/; mount -o remount,ro {m}; '
                      '{tool} settimecode {inner} --start 01:00:00:00 --rate 25 || echo "exit $?" >&2'
                      ).format(m=mount, src=self.movie, tool=TOOL, inner=inner)
            result = in_private_mount(script)
            self.assertIn("exit 3", result.stderr)
            seen["read-only"] = result.stderr
            self.assertIn("opening for writing %s failed (code -44: the volume is read-only)" % inner, result.stderr)
        self.assertGreaterEqual(len(seen), 5, sorted(seen))
        # Each reason in words of its own.
        reasons = {name: text[text.rfind("(code"):] for name, text in seen.items()}
        self.assertEqual(len(set(reasons.values())), len(reasons), reasons)
        print("reasons worded: " + ", ".join(sorted(seen)), file=sys.stderr)

    def test_a_raw_dv_stream_has_no_movie_box_to_save_into(self):
        stream = copy("dv_pal.dv", self.folder)
        before = digest(stream)
        for args in (("settimecode", stream, "--start", "01:00:00:00", "--rate", "25"),
                     ("userdata", stream, "wrtr", "--set-text", "x", "--app-type", "2")):
            with self.subTest(command=args[0]):
                self.failed(run(*args), "saving the movie %s failed (code -2048: not a movie file)" % stream, stream,
                            code=1)
                self.assertEqual(digest(stream), before)

    @unittest.skipUnless(can_unshare(), "needs a private mount namespace (unshare -m, as root) for a full disk")
    def test_a_full_disk_fails_every_write_and_leaves_files_whole(self):
        mount = os.path.join(self.folder, "full")
        os.mkdir(mount)
        inner = os.path.join(mount, "dv_pal.mov")
        # Room for the movie and a little more: a trimmed copy of all of it,
        # the sound as WAV, and a save after the rest is filled, all run out.
        script = """
            mount -t tmpfs -o size=2048k tmpfs {m}
            cp {src} {m}/
            before=$(sha256sum {inner})
            {tool} trim {inner} {m}/t.mov --start 0 --end 13 --timebase 25 && exit 10 || echo "trim $?" >&2
            {tool} audio {src} -o {m}/a.wav && exit 11 || echo "audio $?" >&2
            head -c 180k /dev/zero > {m}/filler || true
            {tool} settimecode {inner} --start 01:00:00:00 --rate 25 && exit 12 || echo "settimecode $?" >&2
            [ "$(sha256sum {inner})" = "$before" ] || {{ echo "the movie changed" >&2; exit 13; }}
            ls -A {m} >&2
        """.format(m=mount, src=self.movie, tool=TOOL, inner=inner)
        result = in_private_mount(script)
        self.assertEqual(result.returncode, 0, result.stderr)
        for command in ("trim 3", "audio 3", "settimecode 3"):
            self.assertIn(command, result.stderr)
        self.assertIn("writing %s/t.mov failed (code -34: the disk is full)" % mount, result.stderr)
        self.assertIn("%s/a.wav: writing failed at frame" % mount, result.stderr)
        self.assertIn("writing %s failed (code -34: the disk is full)" % inner, result.stderr)
        # Nothing was left but the movie and the filler: no part-copy, no
        # WAV file whose header promises more than it holds.
        self.assertTrue(result.stderr.rstrip().endswith("dv_pal.mov\nfiller"), result.stderr)


def damaged_variants(fixture):
    with open(os.path.join(FIXTURES, fixture), "rb") as f:
        data = f.read()
    moov = find(data, [b"moov"])
    generator = random.Random(fixture)
    variants = []
    for i in range(1, 6):
        variants.append(("cut%d" % i, data[:len(data) * i // 6]))
    for i in range(5):
        damaged = bytearray(data)
        for _ in range(6):
            damaged[generator.randrange(moov[0] + 8, moov[0] + moov[1])] = generator.randrange(256)
        variants.append(("bytes%d" % i, bytes(damaged)))
    return variants


class DamagedInput(unittest.TestCase):
    """Over cut and damaged files every command either does its work or says
    why not: no failure without a message, and no crash."""

    def test_no_silent_failure(self):
        folder = tempfile.mkdtemp(dir=WORK)
        silent = []
        runs = 0
        for fixture in ("dv_pal.mov", "pcm_5_1.mov", "h264_bframes.mp4", "two_sound_tracks.mov"):
            for name, data in damaged_variants(fixture):
                path = os.path.join(folder, name + "_" + fixture)
                with open(path, "wb") as f:
                    f.write(data)
                for args in (("info", path), ("tracks", path), ("atoms", path), ("userdata", path, "FIEL"),
                             ("audio", path, "-o", os.path.join(folder, "a.wav")),
                             ("settimecode", path, "--start", "01:00:00:00", "--rate", "25"),
                             ("trim", path, os.path.join(folder, "t.mov"), "--start", "0", "--end", "5",
                              "--timebase", "25"),
                             ("dvinfo", path), ("timecode", path), ("analysis", path), ("sampletable", path),
                             ("pixelformats", path), ("frames", path)):
                    result = run(*args)
                    runs += 1
                    if result.returncode < 0:
                        silent.append("%s crashed with signal %d" % (" ".join(args), -result.returncode))
                    elif result.returncode != 0 and not result.stderr.strip():
                        silent.append("%s exited %d without a message" % (" ".join(args), result.returncode))
        print("damaged inputs: %d runs" % runs, file=sys.stderr)
        self.assertEqual(silent, [], "\n".join(silent))


class Bounds(unittest.TestCase):
    """Work stays bounded whatever a file declares."""

    def test_a_gigabyte_of_free_space_in_the_movie_box_is_not_read(self):
        # A 'free' box of 1 GiB between the movie header and the track: its
        # bytes are a hole in a sparse file, so it costs no disk.
        with open(os.path.join(FIXTURES, "pcm_5_1.mov"), "rb") as f:
            data = f.read()
        moov_at, moov_size = find(data, [b"moov"])
        mvhd_at, mvhd_size = find(data, [b"moov", b"mvhd"])
        hole = 1000 * 1000 * 1000  # 1 GB: under the 1 GiB the reader allows a movie box
        path = os.path.join(WORK, "free_gigabyte.mov")
        with open(path, "wb") as f:
            f.write(data[:moov_at])
            f.write(struct.pack(">I4s", moov_size + hole, b"moov"))
            f.write(data[moov_at + 8:mvhd_at + mvhd_size])
            f.write(struct.pack(">I4s", hole, b"free"))
            f.seek(hole - 8, os.SEEK_CUR)
            f.write(data[mvhd_at + mvhd_size:])
        self.assertLess(os.stat(path).st_blocks * 512, 16 << 20, "the file is sparse")
        small = copy("pcm_5_1.mov", WORK)
        plain = run("info", small).stdout
        # A sanitizer build's shadow memory raises every process's size; what
        # the free space may cost is then measured over the same command on
        # the file without it.
        sanitized = "libasan" in subprocess.run(["ldd", TOOL], capture_output=True, text=True).stdout
        for args in (("info", path), ("tracks", path), ("atoms", path),
                     ("settimecode", path, "--start", "01:00:00:00", "--rate", "25"), ("info", path)):
            with self.subTest(args=args):
                code, out, err, peak = run_with_peak(*args)
                self.assertEqual(code, 0, err)
                _, base_out, _, base = run_with_peak(*[small if a == path else a for a in args])
                print("%s: %.1f MB resident (%.1f MB without the free space)" % (args[0], peak, base),
                      file=sys.stderr)
                self.assertLess(peak - base, 10, "%.1f MB more than without the free space" % (peak - base))
                if not sanitized:
                    self.assertLess(peak, 50, "%.1f MB resident" % peak)
                if args[0] == "info":
                    # The same answer as for the file without the free
                    # space, which went through the same commands.
                    self.assertEqual(out, base_out)
                if args[0] == "atoms":
                    self.assertIn("  'free' offset %d size %d" % (mvhd_at + mvhd_size, hole), out)
        self.assertLess(os.stat(path).st_blocks * 512, 16 << 20, "the save kept the file sparse")

    def test_deep_nesting_is_inspected_and_read_without_crashing(self):
        depth = 25000
        with open(os.path.join(FIXTURES, "pcm_5_1.mov"), "rb") as f:
            data = f.read()

        def nest(kind, inner=b""):
            # Built from the inside out: each level a header around the rest.
            chain = inner
            for _ in range(depth):
                chain = struct.pack(">I4s", 8 + len(chain), kind) + chain
            return chain

        moov_at, moov_size = find(data, [b"moov"])
        stbl = starts_along(data, [b"moov", b"trak", b"mdia", b"minf", b"stbl", b"stsd"])
        entry_at = stbl[-1] + 16
        wave_at = data.index(b"wave", entry_at) - 4
        wave_end = wave_at + struct.unpack(">I", data[wave_at:wave_at + 4])[0]
        variants = {
            # Containers the reader and the inspector both walk into.
            "tracks": insert(data, [moov_at], moov_at + moov_size, nest(b"trak")),
            "user data": insert(data, [moov_at], moov_at + moov_size, nest(b"udta")),
            # Inside the sound description, where its extensions are looked for.
            "sound extensions": insert(data, stbl + [entry_at, wave_at], wave_end, nest(b"wave")),
        }
        for name, file in variants.items():
            path = os.path.join(WORK, "nested_%s.mov" % name.replace(" ", "_"))
            with open(path, "wb") as f:
                f.write(file)
            self.assertGreater(len(file), 200000)
            for args in (("atoms", path), ("tracks", path), ("info", path),
                         ("audio", path, "-o", os.path.join(WORK, "nested.wav"))):
                with self.subTest(variant=name, args=args[0]):
                    code, out, err, _ = run_with_peak(*args)
                    self.assertGreaterEqual(code, 0, "crashed: %s" % err[-2000:])
                    if code != 0:
                        self.assertTrue(err.strip())
                    if args[0] == "atoms":
                        self.assertEqual(code, 0, err)
                        self.assertIn("(boxes nested more than 64 levels deep are not shown)", out)
                        self.assertLess(len(out), 1 << 20)
                    if args[0] == "info":
                        self.assertEqual(code, 0, err)
                        self.assertIn("6 channels", out)


if __name__ == "__main__":
    try:
        unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]])
    finally:
        subprocess.run(["chattr", "-R", "-i", WORK], capture_output=True)
        shutil.rmtree(WORK, ignore_errors=True)
