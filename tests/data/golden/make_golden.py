#!/usr/bin/env python3
"""Writes the golden WEFT/VEX frames used by the client's and the server's tests.

This generator is a third, independent encoding of the wire tables (frame preamble, entry
payloads, packet header, keocmp), written without looking at either C++ encoder, so that
client and server cannot agree on a mistake. Run it to regenerate the .hex files; the files
are committed and are what the tests read.
"""
import struct

def frame(seq, ftype, payload, note):
    pre = b"WEFT" + struct.pack(">III", seq, ftype, len(payload))
    sig = struct.pack(">II", 0, 0)
    return [("preamble: tag WEFT, seqno %d, type %d, payload length %d" % (seq, ftype, len(payload)), pre),
            ("payload: " + note, payload),
            ("signature preamble: id 0, length 0", sig)]

def text(s, width):
    b = s.encode()[:width]
    return b + b"\0" * (width - len(b))

def name(sta, cha, loc):
    return text(sta, 7) + text(cha, 3) + text(loc, 2)

def u32(v):
    return struct.pack(">I", v)

def keocmp(samples):
    out = b""
    prev = 0
    for i, s in enumerate(samples):
        v = s if i == 0 else ((s - prev + 2**31) % 2**32) - 2**31
        prev = s
        neg = v < 0
        mag = -v if neg else v
        first = ((mag & 0x3F) << 1) | (1 if neg else 0)
        mag >>= 6
        if mag:
            first |= 0x80
        out += bytes([first])
        while mag:
            b = mag & 0x7F
            mag >>= 7
            out += bytes([b | (0x80 if mag else 0)])
    return out

def packet_header(nsamp, nbytes, comp, dtype, order):
    return (name("COLA", "LHZ", "00")
            + struct.pack(">hh", 1, 1)                    # srate: factor 1, multiplier 1 -> 1 s
            + struct.pack(">dH", 1267253400.0, 0)         # tofs 2010-02-27T06:50:00Z, status 0
            + struct.pack(">dH", 1267253404.0, 0)         # tols, 4 s later, status 0
            + bytes(4) + struct.pack(">d", 0.0) + u32(0)  # aux
            + u32(nsamp) + u32(nbytes)
            + bytes([comp, dtype, order, 0]))

SAMPLES = [10, 9, 73, -5, 100000]
BEGIN, END = 1267253400.0, 1267254000.0

def write(path, header, frames):
    with open(path, "w") as f:
        for line in header.strip().splitlines():
            f.write("# " + line + "\n")
        for note, data in frames:
            f.write("\n# " + note + "\n")
            for i in range(0, len(data), 16):
                f.write(" ".join("%02x" % b for b in data[i:i + 16]) + "\n")

def main():
    entry = name("COLA", "LHZ", "00") + struct.pack(">dd", BEGIN, END)
    write("request.hex", """
The frames a client sends for a time-window data request, after its handshake (seqno 0):
format 1 (generic), compress 2 (keocmp), policy 2 (minimal gap), one entry for station COLA,
channel LHZ, location 00 from 1267253400.0 (2010-02-27T06:50:00Z) to 1267254000.0
(2010-02-27T07:00:00Z), and the closing type-0 frame with the 4-byte value 0.
Sequence numbers 1 to 5.""",
          frame(1, 1004, u32(1), "format 1")
          + frame(2, 1005, u32(2), "compress 2")
          + frame(3, 1006, u32(2), "policy 2")
          + frame(4, 1007, entry, "entry COLA.LHZ.00 begin 1267253400.0 end 1267254000.0")
          + frame(5, 0, u32(0), "end of request, value 0"))
    write("ack.hex", """
A server's acknowledgment of that request, after its handshake (seqno 0): format 1, compress 2,
policy 2, the one entry echoed (COLA.LHZ.00, 1267253400.0 to 1267254000.0) and the closing
type-0 frame without payload. Sequence numbers 1 to 5.""",
          frame(1, 1004, u32(1), "format 1")
          + frame(2, 1005, u32(2), "compress 2")
          + frame(3, 1006, u32(2), "policy 2")
          + frame(4, 1007, entry, "entry COLA.LHZ.00 begin 1267253400.0 end 1267254000.0")
          + frame(5, 0, b"", "end of acknowledgment, no payload"))
    common = """
Packet header: station COLA, channel LHZ, location 00, srate factor 1 multiplier 1 (one sample
a second), tofs 1267253400.0 status 0, tols 1267253404.0 status 0, aux all zero, nsamp 5.
Samples 10, 9, 73, -5, 100000 (32-bit, type 3). Sequence number 7."""
    le = b"".join(struct.pack("<i", s) for s in SAMPLES)
    be = b"".join(struct.pack(">i", s) for s in SAMPLES)
    write("packet_le.hex", "One uncompressed time-series packet (type 1012), comp 1, type 3, order 0:\n"
          "the samples are little-endian, the byte order of the hosts Quaver runs on." + common,
          frame(7, 1012, packet_header(5, 20, 1, 3, 0) + le, "packet, samples little-endian, order 0"))
    write("packet_be.hex", "One uncompressed time-series packet (type 1012), comp 1, type 3, order 1:\n"
          "the samples are big-endian and must be byte-reversed on a little-endian host." + common,
          frame(7, 1012, packet_header(5, 20, 1, 3, 1) + be, "packet, samples big-endian, order 1"))
    k = keocmp(SAMPLES)
    assert k == bytes([0x14, 0x03, 0x80, 0x01, 0x9D, 0x01, 0xCA, 0x9A, 0x0C])
    write("packet_keocmp.hex", "One keocmp-compressed time-series packet (type 1012), comp 2, type 3,\n"
          "order 0, nbytes 9: values 10, -1, +64, -78, +100005 as first-difference bytes\n"
          "14 03 80 01 9d 01 ca 9a 0c." + common,
          frame(7, 1012, packet_header(5, len(k), 2, 3, 0) + k, "packet, keocmp data"))

main()
