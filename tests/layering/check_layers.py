#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own, or
when the plug-in names the engine outside its toolbox layer.

The arrows of the build point one way: host -> plug-in (only through the
entry point and the host SDK's records) -> the plug-in's toolbox layer ->
the movie engine; plug-in, engine and host -> platform. An include that
points the other way compiles today and ties the layers together quietly,
so nothing but a check like this one notices it.

Usage: check_layers.py ROOT   (prints each wrong include; exit 1 if any)
"""
import os
import re
import sys

# Each rule: the folder a file lives in, and the folders it may include from.
# The longest matching folder decides; a folder's own headers are always
# allowed through its rule listing itself.
RULES = [
    ("platform/", ("platform/",)),
    ("media/", ("media/", "platform/")),
    # The host SDK is the contract both sides compile against: it depends on
    # nothing of the plug-in.
    ("plugin/hostsdk/", ("plugin/hostsdk/",)),
    # The toolbox layer is the one door from the plug-in into the engine.
    ("plugin/quicktime/", ("plugin/quicktime/", "plugin/hostsdk/", "media/", "platform/")),
    ("plugin/", ("plugin/", "platform/")),
    # The tool prints the engine's own view of a file beside the plug-in's.
    ("host/tool/", ("host/", "plugin/hostsdk/", "media/", "platform/")),
    ("host/", ("host/", "plugin/hostsdk/", "platform/")),
]
LAYERED = tuple(sorted({folder.split("/")[0] + "/" for folder, _ in RULES}))
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc", ".def")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
# The engine's names reach the rest of the plug-in only under the toolbox
# layer's own (qt::FourCC, qt::invalidMovie, ...), even where a header the
# toolbox layer includes would let them through.
ENGINE_NAME = re.compile(r'(?<![\w:])media::')
TOOLBOX = "plugin/quicktime/"


def NameViolation(path, line):
    """The reason `line` of `path` may not name the engine, or None."""
    code = line.split("//", 1)[0]
    if path.startswith("plugin/") and not path.startswith(TOOLBOX) and ENGINE_NAME.search(code):
        return "names the engine outside %s" % TOOLBOX
    return None


def RuleFor(path):
    best = None
    for folder, allowed in RULES:
        if path.startswith(folder) and (best is None or len(folder) > len(best[0])):
            best = (folder, allowed)
    return best


def Violation(path, included, quoted=True):
    """The reason `path` may not include `included`, or None when it may."""
    rule = RuleFor(path)
    if rule is None:
        return None  # tests, benchmarks and fuzz targets may use any layer
    if not included.startswith(LAYERED):
        # A bare name is a file beside this one (a resource definition);
        # anything else that climbs out of the folder is not.
        if quoted and "/" not in included:
            return None
        if not quoted:
            return None  # system and library headers
        return "includes %s by a relative path" % included
    folder, allowed = rule
    if included.startswith(allowed):
        return None
    return "%s may include only %s" % (folder, ", ".join(allowed))


def Scan(root):
    problems = []
    for top in LAYERED:
        base = os.path.join(root, top)
        for directory, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(directory, name)
                path = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        named = NameViolation(path, line)
                        if named:
                            problems.append("%s:%d: %s" % (path, number, named))
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        reason = Violation(path, match.group(2), match.group(1) == '"')
                        if reason:
                            problems.append("%s:%d: #include \"%s\": %s" % (path, number, match.group(2), reason))
    return problems


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print("usage: check_layers.py ROOT", file=sys.stderr)
        return 2
    problems = Scan(argv[1])
    for problem in problems:
        print(problem)
    if problems:
        print("%d reference(s) point up the layers" % len(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
