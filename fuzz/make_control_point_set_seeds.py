#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_ControlPointSetReaderFuzzer into fuzz/corpus/control_point_sets/.

An input is one reader byte, then that reader's data (see fuzz/orvacommon/ControlPointSetReaderFuzzer.cpp);
the set-archive readers and the text reader take one more byte first (the what code, one-based text).
All numbers little-endian."""
import os
import struct

ADDRESS_SET, VALUE_SET, VALUE, VALUE_LIST, ADDRESS_LIST, RANGES_FLAT, RANGES_TEXT, MESSAGE = range(8)


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def address(*tokens):
    tokens = list(tokens) + [0] * (8 - len(tokens))
    return struct.pack("<8H", *tokens)


def address_list(*addresses):
    return le32(len(addresses)) + b"".join(addresses)


INPUT_LEVEL_3 = address(0x800A, 0x8018, 3)
OUTPUT_MUTE_1 = address(0x800B, 0x8019, 1)
FLOAT_ONE = bytes([0x22, 0x00, 0x00, 0x80, 0x3F])
TIMED_INT = bytes([0x63, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF])
STRING_AB = bytes([0x24, 0x61, 0x62, 0x00])


def list_value_set(repeat, reported, values_form):
    return le32(repeat) + le32(reported) + values_form


def message(what, fields):
    """The Message byte form with raw-data fields: name, then the items."""
    body = b""
    for name, items in fields:
        payload = le32(len(items)) + b"".join(le32(len(i)) + i for i in items)
        n = name.encode() + b"\0"
        body += le32(len(n)) + n + b"TWAR" + le32(len(payload)) + payload
    return b"00MP" + le32(what) + le32(len(fields)) + body


def fourcc(code):
    return struct.unpack(">I", code.encode())[0]


SEEDS = {
    "list_set": bytes([ADDRESS_SET, 0]) + address_list(INPUT_LEVEL_3, OUTPUT_MUTE_1, INPUT_LEVEL_3),
    "block_set": bytes([ADDRESS_SET, 1]) + address_list(address(0x800A, 0, 0x8018), address(0x800A, 7, 0x8018)),
    "single_set": bytes([ADDRESS_SET, 5]) + address_list(OUTPUT_MUTE_1),
    "list_value_set": bytes([VALUE_SET, 0]) + list_value_set(0, 40, le32(2) + FLOAT_ONE + STRING_AB),
    "single_value_set": bytes([VALUE_SET, 3]) + le32(1) + TIMED_INT,
    "value_set_value": bytes([VALUE]) + bytes([0x2A]) + le32(7) + FLOAT_ONE + bytes([0x21, 0x01]),
    # A value holding a set that reports billions of values: its interpolation must end at once.
    "value_set_value_reporting_billions": bytes.fromhex("022a070f0022002000803f2f217a010000002a00000001"),
    "value_list": bytes([VALUE_LIST]) + le32(5) + FLOAT_ONE + bytes([0x81]) + STRING_AB + bytes([0x80]),
    # Repeat bytes of 128 copies each, which a reader keeps as runs: 5,122 values in 58 bytes (its
    # text names every value, so the seed stays short).
    "value_set_of_long_runs": bytes([VALUE_SET, 0]) + list_value_set(1, 0xFFFFFFFF, le32(2 + 128 * 40) + STRING_AB +
                                                                      FLOAT_ONE + bytes([0xFF]) * 40),
    "address_list": bytes([ADDRESS_LIST]) + address_list(INPUT_LEVEL_3),
    "ranges_flat": bytes([RANGES_FLAT]) + struct.pack("<4h", 0, 2, 4, 4),
    "ranges_text": bytes([RANGES_TEXT, 1]) + b"0-5,Input,[7:9] none",
    "address_archive": bytes([MESSAGE]) + message(fourcc("csi1"), [("a_n", [address_list(INPUT_LEVEL_3, OUTPUT_MUTE_1)]),
                                                                   ("cpas", [address_list(OUTPUT_MUTE_1)])]),
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "control_point_sets")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
