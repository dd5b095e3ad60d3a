#!/usr/bin/env python3
"""scripts/demo, the newcomer's tour, run with the built tool: every step
runs, the passed-through DV frame hashes as ffmpeg's stored packet, the
timecode written is read back, and the failures exit 1 and 3."""
import os
import re
import subprocess
import unittest

TOOL = os.environ["REELWICK_TOOL"]
DEMO = os.path.join(os.environ["REELWICK_SOURCE_DIR"], "scripts", "demo")


class Demo(unittest.TestCase):
    def test_the_tour_runs_and_shows_what_it_says(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("REELWICK_")}
        env["REELWICK_TOOL"] = TOOL
        run = subprocess.run([DEMO], capture_output=True, text=True, env=env, timeout=300)
        self.assertEqual(run.returncode, 0, run.stderr[-2000:])
        out = run.stdout
        steps = re.findall(r"^== (\d+)\. ", out, re.M)
        self.assertEqual(steps, [str(n) for n in range(1, len(steps) + 1)])
        self.assertIn(f"== done: {len(steps)} steps", out)
        ours = re.search(r"-- its MD5: ([0-9a-f]{32})", out)
        peer = re.search(r"-- ffmpeg's MD5 of the same stored packet: ([0-9a-f]{32})", out)
        self.assertTrue(ours and peer, out)
        self.assertEqual(ours.group(1), peer.group(1))
        self.assertIn('"startText":"10:00:00:00"', out)
        self.assertIn('"reelName":"TAPE7"', out)
        self.assertIn("-- ffprobe counts its frames: 8", out)
        self.assertIn("-- exit 1\n", out)
        self.assertIn("-- exit 3\n", out)


if __name__ == "__main__":
    unittest.main()
