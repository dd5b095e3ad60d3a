"""The peer for stored frames: ffmpeg's packet hashes of a file's first
video stream, copied without decoding, as (size, md5) in stored order."""
import subprocess


def peer_packet_hashes(path):
    run = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", path, "-map", "0:v:0",
                          "-c", "copy", "-f", "framemd5", "-"], capture_output=True, text=True, check=True)
    return [(int(line.split(",")[4]), line.split(",")[5].strip())
            for line in run.stdout.splitlines() if not line.startswith("#")]
