#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_MeterPacketFuzzer into fuzz/corpus/meter_packets/.

An input is one reader byte, then that reader's data (see fuzz/orvacommon/MeterPacketFuzzer.cpp):
0 one datagram, 1 a series of datagrams (uint16 length before each, 0 ends a batch), 2 a flattened
Message read as a meter geometry. The packets are those of the receiver's tests; all numbers
little-endian."""
import os
import struct
import zlib

ONE, SERIES, GEOMETRY = range(3)
SYSTEM_KEY = 0x1234


def header(kind, system=SYSTEM_KEY, config=0, stream=2, role=0, set_size=1, seq=1, period=20, clock=1000):
    return kind + b"M" + struct.pack("<IBBBBHHQ", system, config, stream, role, set_size, seq, period, clock)


def plain(data=b"", **fields):
    return header(b"G", **fields) + data


def compressed(data, padding=b"", **fields):
    return header(b"Z", **fields) + zlib.compress(data) + padding


def series(*batches):
    out = b""
    for batch in batches:
        for datagram in batch:
            out += struct.pack("<H", len(datagram)) + datagram
        out += struct.pack("<H", 0)
    return out


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def message(what, fields):
    """The Message byte form; each field is (name, type code, items): fixed-size 'LONG' items are
    written as they are, every other code as a count and length-prefixed items."""
    body = b""
    for name, code, items in fields:
        if code == "LONG":
            payload = b"".join(items)
        else:
            payload = le32(len(items)) + b"".join(le32(len(i)) + i for i in items)
        n = name.encode() + b"\0"
        body += le32(len(n)) + n + code.encode()[::-1] + le32(len(payload)) + payload
    return b"00MP" + le32(what) + le32(len(fields)) + body


def address(*tokens):
    tokens = list(tokens) + [0] * (8 - len(tokens))
    return struct.pack("<8H", *tokens)


def block(first, last):
    return le32(2) + first + last


INPUT, LEVEL, DYNAMICS = 0x800A, 0x8018, 0x8023
TARGET = struct.pack("<QQIH", 0x100, 0xFF12000000000000, 5, 30000)  # [ff12::100@5]:30000
GEOMETRY_FIELDS = [
    ("mg_mt", "IPaP", [TARGET]),
    ("mg_sk", "LONG", [le32(SYSTEM_KEY)]),
    ("mg_cps", "csi2", [block(address(INPUT, 0, LEVEL), address(INPUT, 7, LEVEL)),
                        block(address(INPUT, 0, DYNAMICS), address(INPUT, 7, DYNAMICS))]),
    ("mg_mdl", "mtdl", [struct.pack("<BBHHH", 2, 0, 22, 8, 1), struct.pack("<BBHHH", 7, 3, 22, 8, 2)]),
]
VARIED = bytes((i * i * 13) & 0xFF for i in range(300))

SEEDS = {
    "fixture_header": bytes([ONE]) + bytes.fromhex("474d0100000002030405060032" "00e803000000000000"),
    "bare_header": bytes([ONE]) + plain(),
    "plain_levels": bytes([ONE]) + plain(bytes(range(10, 18))),
    "short": bytes([ONE]) + plain()[:21],
    "wrong_magic": bytes([ONE]) + b"GX" + plain()[2:],
    "wrong_kind": bytes([ONE]) + b"AM" + plain()[2:],
    "compressed": bytes([ONE]) + compressed(VARIED, stream=7, role=3),
    "compressed_at_limit": bytes([ONE]) + compressed(bytes(5000), padding=b"\xa5" * (200 - len(zlib.compress(bytes(5000))))),
    "compressed_truncated": bytes([ONE]) + compressed(VARIED)[:-4],
    "sequence_window": bytes([SERIES]) + series(*[[plain(seq=s)] for s in (10, 10, 65521, 11, 32777, 65000, 65001)]),
    "newest_per_key": bytes([SERIES]) + series([plain(b"\xa1", seq=1), plain(b"\xc1", stream=7, role=3),
                                                plain(b"\xa2", seq=2), compressed(VARIED, role=1, seq=1)],
                                               [plain(seq=3, period=50, clock=5000)]),
    "geometry": bytes([GEOMETRY]) + message(0, GEOMETRY_FIELDS),
    "geometry_short_location": bytes([GEOMETRY]) + message(0, GEOMETRY_FIELDS[:3] + [
        ("mg_mdl", "mtdl", [struct.pack("<BBHHH", 2, 0, 22, 8, 1), b"\x07\x03\x16\x00\x08\x00"])]),
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "meter_packets")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
