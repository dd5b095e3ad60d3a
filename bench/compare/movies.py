"""Movies of any length and edit count, written directly.

The ffmpeg command cannot write a movie of 10,000 edits, and writing a
million tiny frames through it takes longer than the measurements
themselves, so the growth cases write their '2vuy' movies here: one
sample description, constant sample size, one chunk, and an edit list
that plays the media through in `edits` equal spans (the last takes the
rest). Every box follows the QuickTime file format's layout.
"""
import struct


def box(kind, *parts):
    payload = b"".join(parts)
    return struct.pack(">I4s", 8 + len(payload), kind) + payload


def full(kind, version, flags, *parts):
    return box(kind, struct.pack(">I", (version << 24) | flags), *parts)


MATRIX = struct.pack(">9I", 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000)


def edit_list(frames, edits, frame_duration):
    span, entries = frames // edits, []
    for k in range(edits):
        count = span if k < edits - 1 else frames - span * (edits - 1)
        entries.append(struct.pack(">IiI", count * frame_duration, k * span * frame_duration, 0x10000))
    return box(b"edts", full(b"elst", 0, 0, struct.pack(">I", edits), *entries))


def write_2vuy(path, frames, edits=1, width=2, height=2, time_scale=1000, frame_duration=1):
    sample_size = width * height * 2
    duration = frames * frame_duration
    description = (struct.pack(">I4s6xH", 86, b"2vuy", 1) +
                   struct.pack(">HHIII", 0, 0, 0, 0, 0) +
                   struct.pack(">HHIIIH", width, height, 72 << 16, 72 << 16, 0, 1) +
                   bytes(32) + struct.pack(">hh", 24, -1))
    mdat_header = 16  # a 64-bit size, so movies past 4 GB stay valid
    data_at = mdat_header
    stbl = box(b"stbl",
               full(b"stsd", 0, 0, struct.pack(">I", 1), description),
               full(b"stts", 0, 0, struct.pack(">III", 1, frames, frame_duration)),
               full(b"stsc", 0, 0, struct.pack(">IIII", 1, 1, frames, 1)),
               full(b"stsz", 0, 0, struct.pack(">II", sample_size, frames)),
               full(b"co64", 0, 0, struct.pack(">IQ", 1, data_at)))
    minf = box(b"minf",
               full(b"vmhd", 0, 1, bytes(8)),
               full(b"hdlr", 0, 0, b"dhlr", b"alis", bytes(12), b"\x00"),
               box(b"dinf", full(b"dref", 0, 0, struct.pack(">I", 1), full(b"alis", 0, 1))),
               stbl)
    mdia = box(b"mdia",
               full(b"mdhd", 0, 0, struct.pack(">IIIIHH", 0, 0, time_scale, duration, 0, 0)),
               full(b"hdlr", 0, 0, b"mhlr", b"vide", bytes(12), b"\x00"),
               minf)
    tkhd = full(b"tkhd", 0, 0xF, struct.pack(">IIIII", 0, 0, 1, 0, duration), bytes(8),
                struct.pack(">hhhH", 0, 0, 0, 0), MATRIX, struct.pack(">II", width << 16, height << 16))
    trak = box(b"trak", tkhd, edit_list(frames, edits, frame_duration), mdia)
    mvhd = full(b"mvhd", 0, 0, struct.pack(">IIIIIH", 0, 0, time_scale, duration, 0x10000, 0x100), bytes(10),
                MATRIX, bytes(24), struct.pack(">I", 2))
    moov = box(b"moov", mvhd, trak)
    with open(path, "wb") as f:
        f.write(struct.pack(">I4sQ", 1, b"mdat", mdat_header + frames * sample_size))
        f.truncate(mdat_header + frames * sample_size)  # sparse: the samples' bytes are zero
        f.seek(0, 2)
        f.write(moov)
