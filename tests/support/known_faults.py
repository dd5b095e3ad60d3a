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

    def fault(self, file, what):
        for pattern, check, words in self.faults:
            # '*' in the table matches any run of characters, '/' included.
            if check == f"{self.test}: {what}" and fnmatch.fnmatchcase(file, pattern):
                return words
        return None

    def check(self, file, what, ok, detail=""):
        words = self.fault(file, what)
        if words is None:
            if not ok:
                self.failures.append(f"{file}: {what}: {detail}")
        elif (file, what) not in self.seen:
            # A check may run more than once for a file (each frame, say):
            # it is known while any run fails.
            self.seen.add((file, what))
            self.known.append([file, what, words, ok, detail])
        elif not ok:
            for entry in self.known:
                if entry[0] == file and entry[1] == what and entry[3]:
                    entry[3], entry[4] = False, detail
        return ok

    def finish(self):
        """The failures, with listed checks that passed among them; prints
        the known faults."""
        failures = list(self.failures)
        for file, what, words, ok, detail in self.known:
            if ok:
                failures.append(f"{file}: {what}: listed as a known fault ({words}) but the comparison passes: "
                                f"drop the line '{file} | {self.test}: {what}' from tests/support/known-faults.txt")
            else:
                print(f"known fault: {file}: {what}: {words} ({detail})")
        return failures
