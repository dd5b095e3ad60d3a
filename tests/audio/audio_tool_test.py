#!/usr/bin/env python3
"""reelwick audio as users run it: the WAV it writes, read back by ffmpeg,
against ffmpeg's own decode of the file."""
import glob
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import known_faults  # noqa: E402  (found through the path above)

TOOL = os.environ["REELWICK_TOOL"]
FIXTURES = os.environ["REELWICK_FIXTURES"]
WORK = tempfile.mkdtemp(prefix="reelwick-audio-tool-")


def run(*args):
    env = dict(os.environ)
    env["REELWICK_PREF_DIR"] = os.path.join(WORK, "prefs", "host", "app")
    return subprocess.run([TOOL, *args], capture_output=True, text=True, env=env, timeout=300)


def ffmpeg_f32(path, *options):
    """Raw float samples, interleaved, as ffmpeg decodes them."""
    return subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", path, *options, "-f", "f32le", "-"],
                          capture_output=True, check=True, timeout=300).stdout


def floats(data):
    return struct.unpack("<%df" % (len(data) // 4), data)


def wav_format(path):
    with open(path, "rb") as f:
        head = f.read(68)
    riff, _, wave, fmt, size = struct.unpack("<4sI4s4sI", head[:20])
    tag, channels, rate, _, align, bits, extra, valid, mask = struct.unpack("<HHIIHHHHI", head[20:44])
    return {"riff": riff, "wave": wave, "fmt": fmt, "size": size, "tag": tag, "channels": channels, "rate": rate,
            "bits": bits, "valid": valid, "mask": mask, "subformat": head[44:60], "data": head[60:64]}


class AudioCommand(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.two = os.path.join(WORK, "two_enabled.mov")
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y",
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1",
                        "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=1",
                        "-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=1",
                        "-f", "lavfi", "-i", "sine=frequency=990:sample_rate=48000:duration=1",
                        "-filter_complex", "[0][1]amerge=inputs=2[a];[2][3]amerge=inputs=2[b]",
                        "-map", "[a]", "-map", "[b]", "-c:a", "pcm_s16le",
                        "-disposition:a:0", "default", "-disposition:a:1", "default", cls.two], check=True)

    def extract(self, source, *options):
        out = os.path.join(WORK, "out.wav")
        result = run("audio", source, "-o", out, *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        return out, result

    def test_writes_extensible_float_wav(self):
        out, result = self.extract(os.path.join(FIXTURES, "aac_stereo.m4a"))
        fmt = wav_format(out)
        self.assertEqual((fmt["riff"], fmt["wave"], fmt["fmt"], fmt["data"]), (b"RIFF", b"WAVE", b"fmt ", b"data"))
        self.assertEqual((fmt["tag"], fmt["channels"], fmt["rate"], fmt["bits"], fmt["valid"]),
                         (0xFFFE, 2, 44100, 32, 32))
        self.assertEqual(fmt["mask"], 0x3)
        self.assertEqual(fmt["subformat"], bytes.fromhex("0300000000001000800000aa00389b71"))
        self.assertEqual(os.path.getsize(out), 68 + 44100 * 2 * 4)
        self.assertIn("44100 frames, 2 channels, 44100 Hz", result.stdout)
        self.assertNotIn("[", result.stderr, "no progress bar when standard error is not a terminal")

    def test_uncompressed_sound_is_bit_exact(self):
        for name in ("two_sound_tracks.mov", "dv_pal.mov"):
            out, _ = self.extract(os.path.join(FIXTURES, name))
            self.assertEqual(ffmpeg_f32(out), ffmpeg_f32(os.path.join(FIXTURES, name), "-map", "0:a:0"), name)

    def test_aac_within_a_millionth(self):
        path = os.path.join(FIXTURES, "h264_bframes.mp4")
        out, _ = self.extract(path)
        ours, peer = floats(ffmpeg_f32(out)), floats(ffmpeg_f32(path, "-map", "0:a:0"))
        self.assertEqual(len(ours), 48000 * 2)
        self.assertLessEqual(max(abs(a - b) for a, b in zip(ours, peer)), 1e-6)

    def test_five_one_comes_back_in_wav_order(self):
        # The host receives L R Ls Rs C LFE; the WAV file carries the 5.1
        # mask, so ffmpeg reads it back as the fixture's own layout.
        path = os.path.join(FIXTURES, "pcm_5_1.mov")
        out, _ = self.extract(path)
        self.assertEqual(wav_format(out)["mask"], 0x3F)
        self.assertEqual(ffmpeg_f32(out), ffmpeg_f32(path))

    def test_six_channels_that_are_no_5_1_mix_stay_in_stored_order(self):
        # Six channels the plug-in does not take for 5.1 reach the host in
        # stored order: the WAV file keeps that order and names no speakers
        # (mask 0), so each channel is the file's own, as ffmpeg decodes it.
        tones = "|".join("0.%d*sin(2*PI*%d*t)" % (c + 1, 220 + 110 * c) for c in range(6))
        six_0 = os.path.join(WORK, "six_6_0.mov")
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                        "aevalsrc=%s:s=48000:d=0.5:c=6.0" % tones, "-c:a", "pcm_s16le", six_0], check=True)
        # The same sound with no layout at all: its 'chan' box made 'free'.
        unnamed = os.path.join(WORK, "six_no_layout.mov")
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                        "aevalsrc=%s:s=48000:d=0.5" % tones, "-c:a", "pcm_s16le", unnamed], check=True)
        with open(unnamed, "rb") as f:
            data = f.read()
        self.assertEqual(data.count(b"chan"), 1)
        with open(unnamed, "wb") as f:
            f.write(data.replace(b"chan", b"free"))
        # Six mono tracks, all enabled: the plug-in hands them over as one
        # sound of six channels, track by track.
        mono = os.path.join(WORK, "six_mono_tracks.mov")
        inputs, maps = [], []
        for c in range(6):
            inputs += ["-f", "lavfi", "-i", "sine=frequency=%d:sample_rate=48000:duration=0.5" % (220 + 110 * c)]
            maps += ["-map", "%d:a" % c, "-disposition:a:%d" % c, "default"]
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", *inputs, *maps, "-c:a", "pcm_s16le", mono],
                       check=True)
        cases = [(six_0, [ffmpeg_f32(six_0)] * 6), (unnamed, [ffmpeg_f32(unnamed)] * 6),
                 (mono, [ffmpeg_f32(mono, "-map", "0:a:%d" % c) for c in range(6)])]
        for path, peers in cases:
            name = os.path.basename(path)
            out, result = self.extract(path)
            fmt = wav_format(out)
            self.assertEqual((fmt["channels"], fmt["mask"]), (6, 0), name)
            self.assertIn("24000 frames, 6 channels", result.stdout, name)
            ours = floats(ffmpeg_f32(out))
            for c, peer in enumerate(peers):
                theirs = floats(peer)
                if len(theirs) != 24000:  # one track of six channels
                    theirs = theirs[c::6]
                self.assertEqual(ours[c::6], theirs, "%s channel %d" % (name, c))

    def test_five_one_while_offering_sequences(self):
        # A host that takes several sequences gets a 5.1 mix as one: six
        # channels, back in WAV's order.
        path = os.path.join(FIXTURES, "pcm_5_1.mov")
        out, _ = self.extract(path, "--multiple-sequences", "on")
        self.assertEqual((wav_format(out)["channels"], wav_format(out)["mask"]), (6, 0x3F))
        self.assertEqual(ffmpeg_f32(out), ffmpeg_f32(path))

    def test_files_of_a_second_writer(self):
        # GStreamer's files: PCM in 'sowt'/'twos' at every sample size, and
        # 5.1 AAC and AC-3 with no 'chan' box, whose six channels reach the
        # host in its order (the WAV file puts them back in its own). The
        # host's length counts from a 1/1800 s movie duration: compared up
        # to where the track's edit ends the sound, silence after it.
        cases = [("pcm_s8_qtmux.mov", 2, 0x3, 4987, 4987, 0), ("pcm_s16be_qtmux.mov", 2, 0x3, 4987, 4987, 0),
                 ("pcm_s24le_qtmux.mov", 2, 0x3, 4987, 4987, 0), ("pcm_s32be_qtmux.mov", 2, 0x3, 4987, 4987, 0),
                 ("aac_5_1_mp4mux.m4a", 6, 0x3F, 25014, 25013, 1e-6),
                 ("ac3_5_1_mp4mux.mp4", 6, 0x3F, 12294, 12288, 1e-6)]
        for name, channels, mask, frames, sound, tolerance in cases:
            path = os.path.join(FIXTURES, "gstreamer", name)
            out, result = self.extract(path)
            fmt = wav_format(out)
            self.assertEqual((fmt["channels"], fmt["mask"]), (channels, mask), name)
            self.assertIn("%d frames, %d channels" % (frames, channels), result.stdout, name)
            ours, peer = floats(ffmpeg_f32(out)), floats(ffmpeg_f32(path, "-map", "0:a:0"))
            self.assertEqual(len(ours), frames * channels, name)
            n = sound * channels
            worst = max(abs(a - b) for a, b in zip(ours[:n], peer[:n]))
            self.assertLessEqual(worst, tolerance, name)
            self.assertEqual(set(ours[n:]) - {0.0}, set(), name)

    def test_files_of_a_third_writer_and_the_tagged_files(self):
        # libquicktime's sound: every PCM form (one table sample a frame),
        # u-law, A-law and IMA ADPCM, 1, 2 and 6 channels (six with no
        # layout, so in stored order and no 5.1 mask), 44.1 to 96 kHz; and
        # the AAC and PCM of the files exiftool and AtomicParsley tagged.
        # The WAV file read back by ffmpeg, channel by channel, against
        # ffmpeg's decode: bit-exact for PCM, 1e-6 for the lossy forms.
        checks = known_faults.Checks("audio tool")
        names = sorted(os.path.relpath(p, FIXTURES) for folder in ("libquicktime", "tagged")
                       for p in glob.glob(os.path.join(FIXTURES, folder, "*.m*")) if not p.endswith(".json"))
        compared = 0
        for name in names:
            path = os.path.join(FIXTURES, name)
            with open(path + ".ffprobe.json") as f:
                streams = [s for s in json.load(f)["streams"] if s["codec_type"] == "audio"]
            if not streams:
                continue
            out = os.path.join(WORK, "third.wav")
            result = run("audio", path, "-o", out)
            if not checks.check(name, "writes the sound", result.returncode == 0, result.stderr.strip()):
                continue
            channels = streams[0]["channels"]
            lossy = not streams[0]["codec_name"].startswith("pcm_")
            fmt = wav_format(out)
            checks.check(name, "channels", fmt["channels"] == channels, f"{fmt['channels']} against {channels}")
            checks.check(name, "no 5.1 mask without a layout",
                         channels != 6 or fmt["mask"] != 0x3F or streams[0].get("channel_layout"),
                         f"mask {fmt['mask']:#x} on channels in stored order")
            ours, peer = floats(ffmpeg_f32(out)), floats(ffmpeg_f32(path, "-map", "0:a:0"))
            n = min(len(ours), len(peer)) // channels * channels
            for ch in range(channels):
                worst = max((abs(a - b) for a, b in zip(ours[ch:n:channels], peer[ch:n:channels])), default=1)
                checks.check(name, "each channel as ffmpeg's", worst <= (1e-6 if lossy else 0),
                             f"channel {ch}: worst difference {worst}")
            compared += 1
        failures = checks.finish()
        self.assertGreater(compared, 20)
        self.assertEqual(failures, [], "\n".join(failures))

    def test_a_long_file_is_whole_while_flushed_behind(self):
        # About 28 MB of WAV: several stretches go to disk while the sound
        # is still being written. Written twice over the same name, so the
        # second replaces a finished file; neither leaves a temporary one.
        folder = tempfile.mkdtemp(dir=WORK)
        path = os.path.join(folder, "long.mov")
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=997:sample_rate=48000:duration=75", "-af", "pan=stereo|c0=c0|c1=-0.5*c0",
                        "-c:a", "pcm_s16le", path], check=True)
        out = os.path.join(folder, "long.wav")
        peer = ffmpeg_f32(path)
        for _ in range(2):
            result = run("audio", path, "-o", out)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(os.path.getsize(out), 68 + 75 * 48000 * 2 * 4)
            self.assertEqual(ffmpeg_f32(out), peer)
            self.assertEqual(sorted(os.listdir(folder)), ["long.mov", "long.wav"])

    def test_start_and_frames_pick_a_range(self):
        path = os.path.join(FIXTURES, "pcm_5_1.mov")
        out, _ = self.extract(path, "--start", "1000", "--frames", "5000")
        whole = ffmpeg_f32(path)
        self.assertEqual(ffmpeg_f32(out), whole[1000 * 24:6000 * 24])
        # Up to the end exactly; past it the plug-in would hand over silence
        # as long as asked, so the tool refuses and writes nothing.
        out, _ = self.extract(path, "--start", "23000", "--frames", "1000")
        self.assertEqual(ffmpeg_f32(out), whole[23000 * 24:])
        os.unlink(out)
        result = run("audio", path, "-o", out, "--start", "23000", "--frames", "1001")
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("--frames 1001 runs past the end: the sound has 1000 frames from --start 23000", result.stderr)
        self.assertFalse(os.path.exists(out))

    def test_each_sequence_is_one_channel(self):
        for sequence in range(4):
            out, _ = self.extract(self.two, "--sequence", str(sequence))
            self.assertEqual(wav_format(out)["channels"], 1)
            peer = floats(ffmpeg_f32(self.two, "-map", "0:a:%d" % (sequence // 2)))
            self.assertEqual(floats(ffmpeg_f32(out)), peer[sequence % 2::2], "sequence %d" % sequence)

    def test_bad_requests_get_clear_messages(self):
        cases = [
            (("audio",), 2, "usage: audio FILE -o OUT.wav"),
            (("audio", os.path.join(FIXTURES, "pcm_5_1.mov")), 2, "usage"),
            (("audio", os.path.join(FIXTURES, "pcm_5_1.mov"), "-o", os.path.join(WORK, "x.wav"), "--start", "x"),
             2, "--start needs a frame number"),
            (("audio", os.path.join(FIXTURES, "pcm_5_1.mov"), "-o", os.path.join(WORK, "x.wav"), "--start", "24001"),
             2, "lies past the sound's 24000 frames"),
            (("audio", os.path.join(FIXTURES, "prores_hq.mov"), "-o", os.path.join(WORK, "x.wav")), 1,
             "has no sound"),
            (("audio", os.path.join(WORK, "missing.mov"), "-o", os.path.join(WORK, "x.wav")), 3,
             "cannot open %s (code -43: file not found)" % os.path.join(WORK, "missing.mov")),
        ]
        for args, code, text in cases:
            result = run(*args)
            self.assertEqual(result.returncode, code, (args, result.stderr))
            self.assertIn(text, result.stderr, args)


if __name__ == "__main__":
    try:
        unittest.main()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
