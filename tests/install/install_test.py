#!/usr/bin/env python3
"""The Debian package: what it depends on, what it holds, and that the tool
it installs finds the installed module and answers as the build tree does."""
import glob
import gzip
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

TOOL = os.environ["REELWICK_TOOL"]
BUILD = os.environ["REELWICK_BUILD_DIR"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
VERSION = os.environ["REELWICK_VERSION"]
MINIMAL_HOST = os.environ["REELWICK_MINIMAL_HOST"]
CC = os.environ.get("REELWICK_C_COMPILER", "cc")
# Extra flags of the build under test (its sanitizers), which the example's
# own compile must share to load the module that build made.
C_FLAGS = os.environ.get("REELWICK_C_FLAGS", "").split()

WORK = tempfile.mkdtemp(prefix="reelwick-install-")
MULTIARCH = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True, text=True,
                           check=True).stdout.strip()

# Files of different kinds, so a packaged module that misses a codec or
# a library shows.
FIXTURE_FILES = ["dv_ntsc.mov", "h264_bframes.mp4", "aac_stereo.m4a", "dv_pal.dv"]


def clean_env(prefs):
    env = {k: v for k, v in os.environ.items() if not k.startswith("REELWICK_") and k != "LD_LIBRARY_PATH"}
    env["REELWICK_PREF_DIR"] = os.path.join(prefs, "prefs", "host", "app")
    return env


def run(tool, *args, prefs):
    return subprocess.run([tool, *args], capture_output=True, text=True, env=clean_env(prefs), timeout=120)


def loaded_module(version_text):
    """The module path `reelwick --version` names, made normal."""
    line = next(line for line in version_text.splitlines() if line.startswith("module: "))
    if not line.startswith(f"module: {VERSION} (") or not line.endswith(")"):
        raise AssertionError(line)
    return os.path.normpath(line[len(f"module: {VERSION} ("):-1])


def make_package():
    out = os.path.join(WORK, "package")
    subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out],
                   capture_output=True, text=True, check=True, timeout=600)
    debs = glob.glob(os.path.join(out, "reelwick_*.deb"))
    if len(debs) != 1:
        raise AssertionError(f"cpack made {debs}")
    return debs[0]


DEB = None


def setUpModule():
    global DEB
    DEB = make_package()


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)


def control_field(name):
    info = subprocess.run(["dpkg-deb", "-f", DEB, name], capture_output=True, text=True, check=True).stdout
    return info.strip()


class Package(unittest.TestCase):
    def test_depends_on_debians_ffmpeg_expat_and_runtime(self):
        depends = [d.strip().split(" ")[0] for d in control_field("Depends").split(",")]
        # What the tool, the module and its host libraries link, by
        # Debian's package names; the numbers are the sonames of FFmpeg 5.1.
        for package in ["libavcodec59", "libavutil57", "libswscale6", "libswresample4",
                        "libexpat1", "libstdc++6", "libgcc-s1", "libc6"]:
            with self.subTest(package=package):
                self.assertIn(package, depends)
        # The engine reads containers itself: FFmpeg's container library is
        # linked by the tests' peers only, never shipped as a need.
        self.assertNotIn("libavformat59", depends)
        # The package's own libraries are not asked of anyone else.
        for dep in depends:
            self.assertNotIn("reelwick", dep)

    def test_names_and_version(self):
        self.assertEqual(control_field("Package"), "reelwick")
        # This version's first packaging: the project's version, revision 1.
        self.assertEqual(control_field("Version"), f"{VERSION}-1")
        self.assertEqual(control_field("Architecture"),
                         subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                                        check=True).stdout.strip())

    def test_files_are_where_debian_puts_them(self):
        listing = subprocess.run(["dpkg-deb", "-c", DEB], capture_output=True, text=True, check=True).stdout
        paths = {line.split()[-1].lstrip(".") for line in listing.splitlines()}
        lib = f"/usr/lib/{MULTIARCH}/reelwick"
        for path in ["/usr/bin/reelwick", f"{lib}/reelwick.so", f"{lib}/libreelwick_platform.so",
                     f"{lib}/libreelwick_media.so", "/usr/share/man/man1/reelwick.1.gz",
                     "/usr/share/doc/reelwick/copyright", "/usr/share/doc/reelwick/changelog.Debian.gz",
                     "/usr/share/reelwick/rules/StratavueQTDepthRulesMk4.xml",
                     "/usr/share/reelwick/rules/StratavueQTGammaRulesMk4.xml"]:
            with self.subTest(path=path):
                self.assertIn(path, paths)
        # Nothing of the build tree, and no development links or archives;
        # manual pages only compressed.
        self.assertNotIn("/usr/share/man/man1/reelwick.1", paths)
        for path in paths:
            self.assertFalse(path.endswith(".a"), path)
            self.assertNotIn(BUILD, path)


class Unpacked(unittest.TestCase):
    """The package unpacked into a fresh folder: the tool there must find
    its own module and libraries, relative to itself."""

    @classmethod
    def setUpClass(cls):
        cls.root = os.path.join(WORK, "root")
        subprocess.run(["dpkg-deb", "-x", DEB, cls.root], check=True)
        cls.tool = os.path.join(cls.root, "usr", "bin", "reelwick")
        cls.prefs = tempfile.mkdtemp(dir=WORK)

    def test_runs_its_own_module(self):
        result = run(self.tool, "--version", prefs=self.prefs)
        self.assertEqual(result.returncode, 0, result.stderr)
        module = os.path.join(self.root, "usr", "lib", MULTIARCH, "reelwick", "reelwick.so")
        self.assertEqual(loaded_module(result.stdout), module)
        # The libraries it loaded are the unpacked ones, not the build's.
        ldd = subprocess.run(["ldd", self.tool], capture_output=True, text=True, check=True).stdout
        found = dict(re.findall(r"^\s*(\S+) => (\S+)", ldd, re.M))
        for library in ["libreelwick_platform.so", "libreelwick_media.so"]:
            with self.subTest(library=library):
                self.assertEqual(os.path.normpath(found.get(library, "")),
                                 os.path.join(self.root, "usr", "lib", MULTIARCH, "reelwick", library))

    def test_info_answers_as_the_build_tree(self):
        for name in FIXTURE_FILES:
            with self.subTest(file=name):
                path = os.path.join(FIXTURES, name)
                built = run(TOOL, "info", path, "--json", prefs=self.prefs)
                unpacked = run(self.tool, "info", path, "--json", prefs=self.prefs)
                self.assertEqual(built.returncode, 0, built.stderr)
                self.assertEqual(unpacked.returncode, 0, unpacked.stderr)
                self.assertEqual(json.loads(unpacked.stdout), json.loads(built.stdout))
                self.assertTrue(json.loads(built.stdout)["record"]["hasPicture"] or
                                json.loads(built.stdout)["record"]["hasSound"])

    def test_default_rule_documents_are_what_the_plugin_writes(self):
        fresh = tempfile.mkdtemp(dir=WORK)
        self.assertEqual(run(self.tool, "startup", prefs=fresh).returncode, 0)
        for name in ["StratavueQTDepthRulesMk4.xml", "StratavueQTGammaRulesMk4.xml"]:
            with self.subTest(document=name):
                with open(os.path.join(fresh, "prefs", "Common", name), "rb") as f:
                    written = f.read()
                with open(os.path.join(self.root, "usr", "share", "reelwick", "rules", name), "rb") as f:
                    packaged = f.read()
                self.assertEqual(packaged, written)
                self.assertIn(b"<", packaged)

    def test_example_builds_from_the_installed_header_and_runs_the_installed_module(self):
        usr = os.path.join(self.root, "usr")
        example = os.path.join(usr, "share", "doc", "reelwick", "examples", "minimal_host.c")
        self.assertTrue(os.path.exists(os.path.join(usr, "share", "doc", "reelwick", "hosting.md")))
        built = os.path.join(WORK, "minimal_host")
        # Nothing of the source tree on the include path: the package's
        # header only.
        compile_run = subprocess.run([CC, *C_FLAGS, "-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror",
                                      "-I", os.path.join(usr, "include"), example, "-ldl", "-o", built],
                                     capture_output=True, text=True)
        self.assertEqual(compile_run.returncode, 0, compile_run.stderr)
        module = os.path.join(usr, "lib", MULTIARCH, "reelwick", "reelwick.so")
        for name in ["h264_bframes.mp4", "dv_ntsc.mov"]:
            with self.subTest(file=name):
                path = os.path.join(FIXTURES, name)
                env = clean_env(self.prefs)
                env["XDG_CONFIG_HOME"] = os.path.join(self.prefs, "config")
                installed = subprocess.run([built, module, path], capture_output=True, text=True, env=env,
                                           timeout=120)
                reference = subprocess.run([MINIMAL_HOST, os.path.join(BUILD, "lib", "reelwick.so"), path],
                                           capture_output=True, text=True, env=env, timeout=120)
                self.assertEqual(installed.returncode, 0, installed.stderr)
                self.assertEqual(installed.stdout, reference.stdout)
                self.assertIn("frame 0: bgra", installed.stdout)

    def test_man_page_lists_every_command_of_help(self):
        man = os.path.join(self.root, "usr", "share", "man", "man1", "reelwick.1.gz")
        with gzip.open(man, "rt") as f:
            page = f.read()
        self.assertTrue(page.startswith(".TH REELWICK 1"))
        help_text = run(self.tool, "help", prefs=self.prefs).stdout
        commands = [line.split()[0] for line in help_text.split("commands:\n")[1].split("\n\n")[0].splitlines()
                    if line.startswith("  ") and not line.startswith("      ")]
        self.assertGreater(len(commands), 15)
        for command in commands:
            with self.subTest(command=command):
                self.assertIn(f".B {command.replace('-', chr(92) + '-')}\n", page)
        # man itself reads it without a warning, where it is installed.
        if shutil.which("man"):
            rendered = subprocess.run(["man", "--warnings", "-l", man], capture_output=True, text=True,
                                      env={**os.environ, "MANWIDTH": "100", "MAN_KEEP_FORMATTING": "0"})
            self.assertEqual(rendered.returncode, 0, rendered.stderr)
            self.assertEqual(rendered.stderr, "")
            # man overstrikes bold and underlined letters with backspaces.
            self.assertIn("pixelformats", re.sub(".\x08", "", rendered.stdout))


class DebianDocuments(unittest.TestCase):
    """What Debian asks of every package's documents: the manual page and
    the changelog compressed reproducibly, a machine-readable copyright
    file, and a changelog dpkg itself reads as this package's."""

    @classmethod
    def setUpClass(cls):
        cls.root = os.path.join(WORK, "documents")
        subprocess.run(["dpkg-deb", "-x", DEB, cls.root], check=True)
        cls.doc = os.path.join(cls.root, "usr", "share", "doc", "reelwick")

    def test_compressed_at_the_best_ratio_without_name_or_time(self):
        for path in (os.path.join(self.root, "usr", "share", "man", "man1", "reelwick.1.gz"),
                     os.path.join(self.doc, "changelog.Debian.gz")):
            with self.subTest(file=os.path.basename(path)):
                with open(path, "rb") as f:
                    header = f.read(10)
                # RFC 1952: magic, deflate, flags (FNAME is 0x08), a 4-byte
                # time, and XFL 2 for the slowest, best compression.
                self.assertEqual(header[:3], b"\x1f\x8b\x08")
                self.assertEqual(header[3] & 0x08, 0, "the file's name is stored")
                self.assertEqual(header[4:8], b"\0\0\0\0", "a time stamp is stored")
                self.assertEqual(header[8], 2)
                with gzip.open(path, "rb") as f:
                    self.assertGreater(len(f.read()), 100)

    def test_changelog_names_this_package_and_version(self):
        changelog = os.path.join(self.doc, "changelog.Debian.gz")
        with gzip.open(changelog, "rt") as f, open(os.path.join(WORK, "changelog"), "w") as plain:
            plain.write(f.read())
        parsed = subprocess.run(["dpkg-parsechangelog", "-l", os.path.join(WORK, "changelog")],
                                capture_output=True, text=True, check=True)
        self.assertEqual(parsed.stderr, "")
        fields = dict(line.split(": ", 1) for line in parsed.stdout.splitlines() if ": " in line)
        self.assertEqual(fields["Source"], control_field("Package"))
        self.assertEqual(fields["Version"], control_field("Version"))
        self.assertEqual(fields["Maintainer"], control_field("Maintainer"))

    def test_copyright_is_machine_readable_and_keeps_all_rights(self):
        with open(os.path.join(self.doc, "copyright")) as f:
            paragraphs = [dict(re.findall(r"(?m)^([A-Za-z-]+): ?(.*(?:\n .*)*)", p)) for p in f.read().split("\n\n")]
        header, files = paragraphs[0], paragraphs[1]
        self.assertEqual(header["Format"], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual(header["Upstream-Name"], "Reelwick")
        self.assertEqual(header["Upstream-Contact"], control_field("Maintainer"))
        self.assertEqual(files["Files"], "*")
        self.assertIn("Reelwick authors", files["Copyright"])
        # The project states no licence: the short name and its text say so.
        self.assertEqual(files["License"], "all-rights-reserved\n All rights reserved.")

    @unittest.skipUnless(shutil.which("lintian"), "lintian is not installed")
    def test_lintian_finds_nothing_but_the_contact_address(self):
        result = subprocess.run(["lintian", "--tag-display-limit", "0", DEB], capture_output=True, text=True,
                                timeout=300)
        tags = {line.split()[2] for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")}
        # The project's contact address is a placeholder until it has a
        # real one; a first upload closing no bug matters to Debian's
        # archive only.
        self.assertEqual(tags - {"bogus-mail-host", "bogus-mail-host-in-debian-changelog",
                                 "initial-upload-closes-no-bugs"}, set(), result.stdout)


@unittest.skipUnless(os.environ.get("REELWICK_APT_CHECK") == "1" and os.geteuid() == 0,
                     "installing with apt-get is done as root when REELWICK_APT_CHECK=1")
class AptInstalled(unittest.TestCase):
    """The package installed as a user installs it: apt-get resolves its
    dependencies from Debian's archive, and /usr/bin/reelwick answers as the
    build tree does."""

    def test_installed_tool_answers_as_the_build_tree(self):
        env = {**os.environ, "DEBIAN_FRONTEND": "noninteractive"}
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", DEB], check=True, env=env,
                       capture_output=True, timeout=900)
        try:
            prefs = tempfile.mkdtemp(dir=WORK)
            path = os.path.join(FIXTURES, "dv_ntsc.mov")
            installed = run("/usr/bin/reelwick", "info", path, "--json", prefs=prefs)
            built = run(TOOL, "info", path, "--json", prefs=prefs)
            self.assertEqual(installed.returncode, 0, installed.stderr)
            self.assertEqual(json.loads(installed.stdout), json.loads(built.stdout))
            version = run("/usr/bin/reelwick", "--version", prefs=prefs).stdout
            self.assertEqual(loaded_module(version), f"/usr/lib/{MULTIARCH}/reelwick/reelwick.so")
        finally:
            subprocess.run(["apt-get", "remove", "-y", "-qq", "reelwick"], env=env, capture_output=True)


if __name__ == "__main__":
    unittest.main()
