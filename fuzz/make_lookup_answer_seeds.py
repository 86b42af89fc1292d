#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_LookupAnswerFuzzer into fuzz/corpus/lookup_answers/.

An input is one datagram: a flattened Message answering a lookup by name whose query carried the
tag 0x0123456789ABCDEF (see fuzz/orvacommon/LookupAnswerFuzzer.cpp). All numbers little-endian."""
import os
import struct

TAG = 0x0123456789ABCDEF


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def fourcc(code):
    return struct.unpack(">I", code.encode())[0]


def field(name, code, payload):
    n = name.encode() + b"\0"
    return le32(len(n)) + n + le32(fourcc(code)) + le32(len(payload)) + payload


def int32_field(name, value):
    return field(name, "LONG", struct.pack("<i", value))


def int64_field(name, value):
    return field(name, "LLNG", struct.pack("<q", value))


def string_field(name, value):
    return field(name, "CSTR", le32(1) + le32(len(value) + 1) + value.encode() + b"\0")


def message(what, *fields):
    return b"00MP" + le32(fourcc(what)) + le32(len(fields)) + b"".join(fields)


SEEDS = {
    "index_2": message("rrdb", int64_field("tag", TAG), int32_field("portkey", 0x00020000),
                       string_field("sna", "Stage"), int32_field("por", 38202), int32_field("pin", 2)),
    "no_port_key": message("rrdb", int64_field("tag", TAG)),
    "port_number_as_key": message("rrdb", int64_field("tag", TAG), int32_field("portkey", 38002)),
    "another_tag": message("rrdb", int64_field("tag", TAG + 1), int32_field("portkey", 0)),
    "tag_of_another_type": message("rrdb", int32_field("tag", TAG & 0x7FFFFFFF)),
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "lookup_answers")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
