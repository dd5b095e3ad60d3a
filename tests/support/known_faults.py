"""The faults the fixtures show that are known and being mended elsewhere,
from the one table every peer comparison shares (known-faults.txt beside
this file). A check listed there for a fixture must still fail: its failure
is reported as known, and a listed check that passes is a failure of its
own, so that the entry is dropped once the fault is mended."""
import fnmatch
import os

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "known-faults.txt")


def load(path=TABLE):
    """[(file pattern, check, fault)] from lines of "file | check | fault"."""
    faults = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split("|", 2)]
            if len(parts) == 3:
                faults.append(tuple(parts))
    return faults


class Checks:
    """Collects a test's failures, known faults and listed checks that pass.

    check(file, what, ok, detail): `file` is named relative to the fixtures
    folder (as the table names it), `what` is the comparison's name; the
    table names it "TEST: what", TEST being the `test` given here."""

    def __init__(self, test, faults=None):
        self.test = test
        self.faults = load() if faults is None else faults
        self.failures = []
        self.known = []
        self.seen = set()
        self.matched = set()

    def fault(self, file, what):
        """(the table's file pattern, the fault's words) of the line that
        lists this comparison, or None."""
        for pattern, check, words in self.faults:
            # '*' in the table matches any run of characters, '/' included.
            if check == f"{self.test}: {what}" and fnmatch.fnmatchcase(file, pattern):
                self.matched.add((pattern, check))
                return pattern, words
        return None

    def check(self, file, what, ok, detail=""):
        listed = self.fault(file, what)
        if listed is None:
            if not ok:
                self.failures.append(f"{file}: {what}: {detail}")
        elif (file, what) not in self.seen:
            # A check may run more than once for a file (each frame, say):
            # it is known while any run fails.
            self.seen.add((file, what))
            self.known.append([file, what, listed, ok, detail])
        elif not ok:
            for entry in self.known:
                if entry[0] == file and entry[1] == what and entry[3]:
                    entry[3], entry[4] = False, detail
        return ok

    def finish(self):
        """The failures, with listed checks that passed among them and the
        lines of this test's that no comparison met (a comparison renamed,
        or a file no longer walked); prints the known faults."""
        failures = list(self.failures)
        for pattern, check, words in self.faults:
            if check.startswith(f"{self.test}: ") and (pattern, check) not in self.matched:
                failures.append(f"{pattern}: {check}: listed as a known fault ({words}) but no comparison of that "
                                "name ran on such a file: mend or drop the line in tests/support/known-faults.txt")
        for file, what, (pattern, words), ok, detail in self.known:
            if ok:
                failures.append(f"{file}: {what}: listed as a known fault ({words}) but the comparison passes: "
                                f"drop the line '{pattern} | {self.test}: {what}' from tests/support/known-faults.txt")
            else:
                print(f"known fault: {file}: {what}: {words} ({detail})")
        return failures


# Where a writer or a peer is wrong and the right answer is known, so that a
# comparison takes the right answer instead of the peer's, named with why:
# (file, field) -> (the right value, what is wrong).
PEER_FAULTS = {
    # libquicktime writes every sound but 'lpcm' with a version 0
    # description, whose 16.16 rate cannot hold 96000: it stores 30464
    # (96000 - 65536), and ffprobe and MediaInfo read that. The media's time
    # scale still says 96000.
    ("libquicktime/sowt_96k_lqt.mov", "sample rate"): (96000, "the description's rate field wrapped at 65536"),
    ("libquicktime/fl32_le_96k_lqt.mov", "sample rate"): (96000, "the description's rate field wrapped at 65536"),
    # MediaInfo 23.04 keeps 8 bits of a timecode's hours.
    ("libquicktime/tc_300h_lqt.mov", "MediaInfo start timecode"): ("300:00:00:00", "MediaInfo wraps hours at 256"),
}


def right_value(file, field, peer):
    """The value a comparison should expect for `field` of `file`: the
    peer's, unless PEER_FAULTS names the right one; and why, if so."""
    value, why = PEER_FAULTS.get((file, field), (peer, ""))
    return value, why
