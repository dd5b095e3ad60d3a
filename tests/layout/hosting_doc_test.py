#!/usr/bin/env python3
"""The offsets table of docs/hosting.md against the public C header and the
module's own declarations, so the guide cannot drift from the code: every
row is compiled as a static assertion against host_api.h for the 32-bit
target, and every offset and size that plugin/hostsdk/ pins for a record the
header declares must be a row."""
import glob
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.environ["REELWICK_SOURCE_DIR"]
CC = os.environ.get("REELWICK_C_COMPILER", "cc")
DOC = os.path.join(ROOT, "docs", "hosting.md")
HEADER = os.path.join(ROOT, "include", "reelwick", "host_api.h")


def doc_rows():
    with open(DOC) as f:
        text = f.read()
    start = text.index("<!-- offsets table")
    end = text.index("<!-- end of offsets table -->")
    rows = []
    for line in text[start:end].splitlines():
        m = re.match(r"\|\s*`(Rw\w+)`\s*\|\s*(?:`(\w+)`|\((size)\))\s*\|\s*(\d+)\s*\|$", line)
        if m:
            rows.append((m.group(1), m.group(2) or "(size)", int(m.group(4))))
        elif line.startswith("| `"):
            raise AssertionError(f"a row the check cannot read: {line}")
    return rows


def header_records():
    with open(HEADER) as f:
        return set(re.findall(r"typedef struct (Rw\w+) \{", f.read()))


def pinned():
    """(record, field or "(size)", offset) of every pin in the module's
    declarations, with constant expressions worked out."""
    pins = []
    for path in glob.glob(os.path.join(ROOT, "plugin", "hostsdk", "*.h")):
        with open(path) as f:
            # The macros' own definitions are not pins.
            text = "\n".join(line for line in f if not line.lstrip().startswith("#define"))
        for record, field, offset in re.findall(r"REELWICK_PIN_OFFSET\((\w+),\s*(\w+),\s*([^)]+)\)", text):
            pins.append(("Rw" + record, field, offset.strip()))
        for record, size in re.findall(r"REELWICK_PIN_SIZE\((\w+),\s*([^)]+)\)", text):
            pins.append(("Rw" + record, "(size)", size.strip()))
    resolved = []
    for record, field, expr in pins:
        expr = expr.replace("kFormatExtensionCapacity", "256")
        if not re.fullmatch(r"[\d\s+*]+", expr):
            raise AssertionError(f"cannot work out {record}.{field} = {expr}")
        resolved.append((record, field, eval(expr)))
    return resolved


class OffsetsTable(unittest.TestCase):
    def test_table_holds_every_pinned_offset(self):
        rows = set(doc_rows())
        declared = header_records()
        checked = 0
        for pin in pinned():
            if pin[0] in declared:
                checked += 1
                self.assertIn(pin, rows)
        self.assertGreater(checked, 60)

    def test_every_row_names_a_record_of_the_header(self):
        declared = header_records()
        for record, _, _ in doc_rows():
            self.assertIn(record, declared)

    def test_rows_compile_against_the_header_for_32_bits(self):
        lines = ["#include <stddef.h>", f'#include "{HEADER}"']
        for record, field, offset in doc_rows():
            if field == "(size)":
                lines.append(f'_Static_assert(sizeof({record}) == {offset}, "{record} is {offset} bytes");')
            else:
                lines.append(f'_Static_assert(offsetof({record}, {field}) == {offset}, '
                             f'"{record}.{field} at {offset}");')
        with tempfile.NamedTemporaryFile("w", suffix=".c", delete=False) as f:
            f.write("\n".join(lines) + "\n")
        try:
            run = subprocess.run([CC, "-m32", "-std=c11", "-fsyntax-only", "-Werror", f.name], capture_output=True,
                                 text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
        finally:
            os.unlink(f.name)


if __name__ == "__main__":
    unittest.main()
