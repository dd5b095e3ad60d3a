"""Damage made to real movie files at test time: the boxes of a file found by
their path, the first video track's sample description size and sample
sizes rewritten, and files cut short. Each function answers new bytes and
leaves its input alone."""
import struct

CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"stbl", b"edts", b"dinf"}


def boxes(data, at, end):
    """(type, start, size, header) of the boxes from `at` to `end`."""
    out = []
    while at + 8 <= end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[at + 8:at + 16])[0]
            header = 16
        elif size == 0:
            size = end - at
        if size < header or at + size > end:
            break
        out.append((kind, at, size, header))
        at += size
    return out


def tracks(data):
    """Start and size of each track box of the movie box."""
    moov = [b for b in boxes(data, 0, len(data)) if b[0] == b"moov"][0]
    return [(b[1], b[2]) for b in boxes(data, moov[1] + 8, moov[1] + moov[2]) if b[0] == b"trak"]


def child(data, start, size, path):
    """The box along `path` below the box at `start`; (start, size) or None."""
    at, end = start + 8, start + size
    found = None
    for kind in path:
        match = [b for b in boxes(data, at, end) if b[0] == kind]
        if not match:
            return None
        found = match[0][1:3]
        at, end = found[0] + 8, found[0] + found[1]
    return found


def handler(data, trak):
    hdlr = child(data, trak[0], trak[1], [b"mdia", b"hdlr"])
    return data[hdlr[0] + 16:hdlr[0] + 20]


def video_track(data):
    return [t for t in tracks(data) if handler(data, t) == b"vide"][0]


def sound_track(data):
    return [t for t in tracks(data) if handler(data, t) == b"soun"][0]


def stbl_box(data, trak, kind):
    return child(data, trak[0], trak[1], [b"mdia", b"minf", b"stbl", kind])


def with_description_size(data, width, height):
    """The first video description's stated picture size replaced."""
    out = bytearray(data)
    stsd = stbl_box(data, video_track(data), b"stsd")
    entry = stsd[0] + 16
    struct.pack_into(">HH", out, entry + 32, width, height)
    return bytes(out)


def sample_sizes(data, trak):
    """The sizes of a track's samples as its 'stsz' states them."""
    stsz = stbl_box(data, trak, b"stsz")
    constant, count = struct.unpack(">II", data[stsz[0] + 12:stsz[0] + 20])
    if constant:
        return [constant] * count
    return list(struct.unpack(">%dI" % count, data[stsz[0] + 20:stsz[0] + 20 + 4 * count]))


def with_sample_size(data, index, size):
    """The video track's sample `index` (0-based) stated as `size` bytes.
    A table of one size for all is written out entry by entry first, which
    needs room: only for tables that already list each size."""
    out = bytearray(data)
    stsz = stbl_box(data, video_track(data), b"stsz")
    constant, count = struct.unpack(">II", data[stsz[0] + 12:stsz[0] + 20])
    if constant:
        raise ValueError("the sample sizes are one constant")
    struct.pack_into(">I", out, stsz[0] + 20 + 4 * index, size)
    return bytes(out)


def chunk_offsets(data, trak):
    stco = stbl_box(data, trak, b"stco")
    wide = False
    if stco is None:
        stco = stbl_box(data, trak, b"co64")
        wide = True
    count = struct.unpack(">I", data[stco[0] + 12:stco[0] + 16])[0]
    form = ">%dQ" % count if wide else ">%dI" % count
    return list(struct.unpack(form, data[stco[0] + 16:stco[0] + 16 + (8 if wide else 4) * count]))


def sample_offsets(data, trak):
    """File offset and size of each sample of a track, in decode order."""
    stsc = stbl_box(data, trak, b"stsc")
    runs = struct.unpack(">I", data[stsc[0] + 12:stsc[0] + 16])[0]
    entries = [struct.unpack(">III", data[stsc[0] + 16 + 12 * i:stsc[0] + 28 + 12 * i]) for i in range(runs)]
    offsets = chunk_offsets(data, trak)
    sizes = sample_sizes(data, trak)
    out = []
    sample = 0
    for chunk in range(1, len(offsets) + 1):
        per = [e[1] for e in entries if e[0] <= chunk][-1]
        at = offsets[chunk - 1]
        for _ in range(per):
            if sample >= len(sizes):
                return out
            out.append((at, sizes[sample]))
            at += sizes[sample]
            sample += 1
    return out


def whole_samples(data, trak, length):
    """How many of a track's samples, from the first, lie wholly in the
    first `length` bytes: where a cut file's track ends."""
    count = 0
    for i, (at, size) in enumerate(sample_offsets(data, trak)):
        if at + size <= length:
            count = i + 1
    return count


def with_chunk_offset(data, trak, index, offset):
    """Chunk `index` (0-based) of a track stated to start at `offset`."""
    out = bytearray(data)
    stco = stbl_box(data, trak, b"stco")
    if stco is None:
        stco = stbl_box(data, trak, b"co64")
        struct.pack_into(">Q", out, stco[0] + 16 + 8 * index, offset)
    else:
        struct.pack_into(">I", out, stco[0] + 16 + 4 * index, offset)
    return bytes(out)


def with_constant_sample_size(data, trak, size):
    """Every sample of a track whose 'stsz' states one size for all stated
    as `size` bytes."""
    out = bytearray(data)
    stsz = stbl_box(data, trak, b"stsz")
    if struct.unpack(">I", data[stsz[0] + 12:stsz[0] + 16])[0] == 0:
        raise ValueError("the sample sizes are listed one by one")
    struct.pack_into(">I", out, stsz[0] + 12, size)
    return bytes(out)
