#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_DiscoveryReplyFuzzer into fuzz/corpus/discovery_replies/.

An input is a series of datagrams, each as a header byte (bits 0-1 sender, bit 2 destination,
bits 3-7 tenths of a second before it arrives), a little-endian uint16 length and the datagram:
a flattened Message (see fuzz/orvacommon/DiscoveryReplyFuzzer.cpp). All numbers little-endian."""
import os
import struct


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def fourcc(code):
    return struct.unpack(">I", code.encode())[0]


def type_code(code):
    return le32(fourcc(code))


def int32_field(name, *values):
    return name, "LONG", b"".join(struct.pack("<i", v) for v in values)


def int64_field(name, *values):
    return name, "LLNG", b"".join(struct.pack("<q", v) for v in values)


def string_field(name, *values):
    items = b"".join(le32(len(v) + 1) + v.encode() + b"\0" for v in values)
    return name, "CSTR", le32(len(values)) + items


def message(what, *fields):
    body = b""
    for name, code, payload in fields:
        n = name.encode() + b"\0"
        body += le32(len(n)) + n + type_code(code) + le32(len(payload)) + payload
    return b"00MP" + le32(fourcc(what)) + le32(len(fields)) + body


def reply(serial, system=None, module="Core A", *extra):
    fields = [int32_field("sernum", serial)]
    if system is not None:
        fields.append(string_field("systemname", system))
    fields.append(string_field("mlname", module))
    return message("!Pr5", *fields, *extra)


def datagram(sender, destination, tenths, payload):
    return bytes([sender | (destination << 2) | (tenths << 3)]) + struct.pack("<H", len(payload)) + payload


SEEDS = {
    "one_module": datagram(0, 0, 0, reply(1001, "Stage")),
    "two_modules_then_rename": datagram(0, 0, 0, reply(1001, "Stage")) + datagram(0, 0, 1, reply(1002, "Stage", "Core B"))
    + datagram(0, 0, 6, reply(1001, "Booth")) + datagram(0, 0, 0, reply(1002, "Stage", "Core B")),
    "senders_and_destinations": datagram(0, 0, 0, reply(7, "Stage")) + datagram(1, 0, 0, reply(7, "Stage"))
    + datagram(0, 1, 0, reply(7, "Stage")) + datagram(2, 1, 3, reply(7, "Stage", "mapped")),
    "claimed_source_and_junk": datagram(3, 0, 0, reply(5, "Stage", "m", string_field("source", "[fe80::dead]:1")))
    + datagram(3, 0, 0, b"not a Message") + datagram(0, 0, 0, message("!Pc9", int32_field("dtype", 1))),
    "wrong_serial_types": datagram(0, 0, 0, message("!Pr5", int64_field("sernum", 1), string_field("systemname", "S")))
    + datagram(0, 0, 0, message("!Pr5", string_field("systemname", "S"))) + datagram(1, 0, 0, reply(-1, None)),
    "late_replies_expire": datagram(0, 0, 0, reply(9, "Stage")) + datagram(0, 0, 12, reply(9, "Stage"))
    + datagram(0, 0, 31, reply(9, "Stage", "changed")),
    # A reply longer than the 4096 bytes once taken: a long module name.
    "long_module_name": datagram(0, 0, 0, reply(11, "Stage", "M" * 6000)) + datagram(1, 0, 1, reply(12, "Stage")),
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "discovery_replies")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
