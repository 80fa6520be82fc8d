#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into corpus/<target>/.

The seeds are small, well-formed examples of each input (a few with one thing wrong), so that
the fuzzer starts from the paths the real traffic takes. Frames a server sends are taken from the
golden frames of tests/data/golden where there are some. Run it to regenerate the corpus; the
files are committed and are what scripts/test fuzzes from.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "..", "tests", "data", "golden")


def golden(name):
    """The bytes of a golden .hex file: hex pairs, '#' starts a comment."""
    out = bytearray()
    with open(os.path.join(GOLDEN, name)) as f:
        for line in f:
            line = line.split("#", 1)[0]
            out += bytes(int(tok, 16) for tok in line.split())
    return bytes(out)


def frame(ftype, payload=b"", seq=0, sig=b""):
    return (b"WEFT" + struct.pack(">III", seq, ftype, len(payload)) + payload
            + struct.pack(">II", 0, len(sig)) + sig)


def mseed_record(samples, encoding=3, exponent=9, start=(2010, 58, 6, 50, 0), rate=100,
                 sta=b"AAA", cha=b"HHZ", loc=b"00", net=b"XX", seq=1):
    """One big-endian miniSEED record of int16 (encoding 1) or int32 (3) samples."""
    year, day, hour, minute, second = start
    header = (b"%06dD " % seq + sta.ljust(5) + loc.ljust(2) + cha.ljust(3) + net.ljust(2)
              + struct.pack(">HHBBBBH", year, day, hour, minute, second, 0, 0)
              + struct.pack(">HhhBBBBiHH", len(samples), rate, 1, 0, 0, 0, 1, 0, 64, 48)
              + struct.pack(">HHBBBB", 1000, 0, encoding, 1, exponent, 0))
    data = b"".join(struct.pack(">h" if encoding == 1 else ">i", v) for v in samples)
    record = header.ljust(64, b"\0") + data
    return record.ljust(1 << exponent, b"\0")


SAMPLE_RECORDING = "/usr/share/doc/libmseed-dev/examples/test.mseed"


def recording_records(count):
    """The first records of the real sample recording (Steim), or nothing without it."""
    try:
        with open(SAMPLE_RECORDING, "rb") as f:
            data = f.read(1 << 16)
    except OSError:
        return b""
    length = 1 << data[48 + 6]
    return data[:count * length]


def u32(v):
    return struct.pack(">I", v)


def text(s, width):
    b = s.encode()[:width]
    return b + b"\0" * (width - len(b))


def name(sta, cha, loc):
    return text(sta, 7) + text(cha, 3) + text(loc, 2)


def handshake(params):
    body = u32(len(params))
    for ptype, value in params:
        body += u32(ptype) + u32(len(value)) + value
    return frame(1, body)


SERVER_HELLO = handshake([(2, u32(4242)), (3, u32(5000)), (4, u32(65536)), (5, u32(32768))])
CLIENT_HELLO = handshake([(2, u32(1)), (3, u32(30000)), (4, u32(0)), (5, u32(0))])
ALERT_DONE = frame(100, u32(2))
ACK = golden("ack.hex")
KEOCMP = golden("packet_keocmp.hex")
PACKET_BE = golden("packet_be.hex")
PACKET_LE = golden("packet_le.hex")
REQUEST = golden("request.hex")


def twind(sta, cha, loc, begin, end):
    return name(sta, cha, loc) + struct.pack(">dd", begin, end)


def cnf(sta, cha, loc, factor, mult):
    return name(sta, cha, loc) + struct.pack(">hh", factor, mult) + bytes(32) + text("XX", 7)


def soh(sta, cha, loc, tofs, tols):
    return (name(sta, cha, loc) + struct.pack(">dH", tofs, 0) + struct.pack(">dH", tols, 0)
            + struct.pack(">d", 0.0) + u32(1) + u32(0))


def payload_of(frames):
    """The payload of the first frame of a byte string of frames."""
    length = struct.unpack(">I", frames[12:16])[0]
    return frames[16:16 + length]


SEEDS = {
    "keocmp_fuzz": {
        "keocmp": payload_of(KEOCMP),
        "big_endian": payload_of(PACKET_BE),
        "little_endian": payload_of(PACKET_LE),
        "stream": bytes([0, 3, 0x14, 0x03, 0x80, 0x01]),
    },
    "frame_fuzz": {
        "packet": bytes([6]) + KEOCMP,
        "ack": bytes([5]) + ACK,
        "alert": bytes([0]) + ALERT_DONE,
        "signature": bytes([2]) + frame(101, b"", 3, bytes(40)),
        "handshake": bytes([2]) + SERVER_HELLO,
    },
    "handshake_fuzz": {
        "reply": SERVER_HELLO,
        "unknown_param": handshake([(2, u32(7)), (9, b"abcdef"), (3, u32(1000))]),
        "alert": frame(100, u32(5)),
    },
    "session_fuzz": {
        "whole": bytes([3]) + SERVER_HELLO + ACK + KEOCMP + frame(101) + PACKET_BE + ALERT_DONE,
        "raw": bytes([1]) + SERVER_HELLO + ACK + PACKET_LE + ALERT_DONE,
        "no_handshake": bytes([2]) + ACK + KEOCMP + frame(100, u32(9)),
        "seqno_ack": bytes([2]) + frame(1014, text("COLA", 7) + bytes(24)) + frame(0),
    },
    "records_fuzz": {
        "cnf": bytes([0]) + frame(1011, cnf("COLA", "LHZ", "00", 1, 1))
        + frame(1011, cnf("ABC", "BHZ", "", 1, -10)) + frame(101) + frame(0),
        "soh": bytes([1]) + frame(1009, soh("COLA", "LHZ", "00", 1267253400.0, 1267254000.0))
        + frame(0),
        "alert": bytes([0]) + frame(1011, cnf("COLA", "LHZ", "00", 20, 1)) + frame(100, u32(3)),
    },
    "settings_fuzz": {
        "catalogue": b"[-CONFIG-]\r\nSERVER=localhost\r\nPORT=39136\r\nTIMEFORMAT=1\r\n"
        b"TIMEBEG=1267253400\r\nTIMEEND=1267254000.5\r\n[-STATIONS-]\r\nN=3\r\nSTATION0=STA1\r\n"
        b"STATION2=COLA\r\n[STA1]\r\nN=2\r\nSelected=1\r\nCH0=BHZ\r\nCH0.SpS=20.0000\r\n"
        b"CH0.LCODE=00\r\nCH0.Selected=1\r\nCH1=LHZ\r\nCH1.SpS=1.0000\r\n[cola]\r\nn=1\r\n"
        b"ch0=LHZ\r\n-STATIONS-\0N",
        "servers": b"; recent servers\n[KEO SERVERS]\nserver1=halo.example.org\nserver3=  \n"
        b"[Columns Width]\nWidth=100,,50,70000,-3\n[GAIN]\ngain0=x2\ngain1=/10\ngain3=x0.5\n"
        b"GAIN\0gain2",
    },
    "time_field_fuzz": {
        "format0": struct.pack("<d", 1189000000.0) + b"09.05.2007 13:46:40",
        "format1": struct.pack("<d", 1204372800.9996) + b"2008.366 00:00:00",
        "format2": struct.pack("<d", -1.0) + b"13:46:40 05/09/2007",
        "leap": struct.pack("<d", 1e300) + b"02.29.2008 00:00:00",
    },
    "cli_time_fuzz": {
        "iso": b"2010-02-27T06:50:00.069539Z",
        "seconds": b"1267253400.5",
        "fetch": b"fetch\0--begin\x002010-02-27T06:50:00Z\0--end=1267254000\0-o\0out.mseed\0"
        b"COLA.LHZ.00+ABC.BHZ",
        "render": b"render\0--size\x00800x600\0--mode\0auto0\0--gain\x001e2\0--filter\x001.0 LP\0"
        b"--begin\x001267253400\0--end\x001267254000\0-o\0x.png\0COLA.*.*",
    },
    # The first byte: the size of the pieces the file is fed in, and (bit 0) a read as a file.
    "mseed_file_fuzz": {
        "int32": b"\x11" + mseed_record(list(range(-50, 50)))
        + mseed_record([7] * 30, start=(2010, 58, 6, 50, 2), seq=2),
        "int16-streams": b"\x40" + mseed_record([1, -2, 3], encoding=1, exponent=8)
        + mseed_record([100000, -100000], cha=b"HHN", exponent=7, rate=20),
        "steim": b"\x03" + recording_records(2),
        "junk-then-record": b"\x21" + b"junk" * 16 + mseed_record([5, 6, 7]),
        "cut": b"\x05" + mseed_record(list(range(100)))[:300],
    },
    "halod_request_fuzz": {
        "data": CLIENT_HELLO + REQUEST,
        "queries": CLIENT_HELLO + frame(1002) + frame(1001) + frame(1002, b"x"),
        "wildcard": CLIENT_HELLO + frame(1004, u32(1)) + frame(1005, u32(1))
        + frame(1007, twind("*", "*", "*", -1.0, -1.0)) + frame(0, u32(0)),
        "forever": CLIENT_HELLO + frame(1007, twind("SYN", "B?Z", "00", -2.0, -4.0))
        + frame(1014, text("SYN", 7) + bytes(24)) + frame(0),
    },
}


def main():
    for target, seeds in SEEDS.items():
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for seed, data in seeds.items():
            with open(os.path.join(folder, seed), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
