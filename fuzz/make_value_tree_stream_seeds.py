#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_ValueTreeStreamCheckFuzzer into fuzz/corpus/value_tree_streams/.

An input is a state chunk in the framework's value-tree stream form: a tree is its type (a
terminated text), a compressed count of properties (each a terminated name and a value), then a
compressed count of children; a value is a compressed byte count, a marker and its payload. A
compressed number is a size byte (bit 7 the sign) and that many little-endian bytes. The seeds are
the cases of tests/plugin/plugin/ValueTreeStreamCheckTest.cpp and the processor's saved states,
with system names that are no UTF-8 (also the seeds of fuzz_StateRestoreFuzzer, whose input is
the same chunk), and what the fuzzer found."""
import os
import struct


def compressed(n):
    if n == 0:
        return b"\0"
    magnitude = abs(n)
    data = magnitude.to_bytes(4, "little").rstrip(b"\0") or b"\0"
    return bytes([len(data) | (0x80 if n < 0 else 0)]) + data


def text(s):
    return s.encode() + b"\0"


def value(kind, payload=b""):
    markers = {"int": 1, "true": 2, "false": 3, "double": 4, "string": 5, "int64": 6, "array": 7, "binary": 8}
    return compressed(len(payload) + 1) + bytes([markers[kind]]) + payload


def integer(i):
    return value("int", struct.pack("<i", i))


def string(s):
    return value("string", text(s))


def tree(kind, properties=(), children=()):
    body = text(kind) + compressed(len(properties))
    for name, v in properties:
        body += text(name) + v
    return body + compressed(len(children)) + b"".join(children)


def nested(depth):
    t = tree("level")
    for _ in range(depth):
        t = tree("level", children=[t])
    return t


NUMBERS = tree("ZGL_AudioProcessorParameters",
               [("ZGL_MixSnapshots", integer(923)), ("ZGL_ChannelSnapshots", integer(4)),
                ("ZGL_SystemSnapshots", integer(7))])
PARAMETERS = tree("ZGL_PluginParameters",
                  [("ZGL_SelectedChannelIndex", integer(3)), ("ZGL_MixSnapshotsEnabled", value("true")),
                   ("ZGL_ChannelSnapshotsEnabled", value("false")), ("ZGL_MixLevelEnabled", value("true"))],
                  [NUMBERS])
EVERY_KIND = tree("ZGL_PluginParameters",
                  [("double", value("double", struct.pack("<d", 2.5))),
                   ("int64", value("int64", struct.pack("<q", 1 << 40))), ("void", compressed(0)),
                   ("binary", value("binary", b"\1\2\3")),
                   ("array", value("array", compressed(3) + integer(1) + string("two")
                                   + value("array", compressed(1) + value("double", struct.pack("<d", 3.0)))))])

def client_state(*properties):
    return tree("ZonegramControllerState", children=[PARAMETERS, tree("ZonegramClient_ZonegramClient", properties)])


# A mark around the hexadecimal digits of a byte that is no UTF-8, as the plug-in writes it.
def mark(digits):
    return "\u2039" + digits + "\u203a"


SEEDS = {
    "state_by_name": tree("ZonegramControllerState", children=[
        PARAMETERS, tree("ZonegramClient_ZonegramClient", [("ZonegramClient_ConnectedSystemName", string("Stage"))])]),
    "state_by_address": tree("ZonegramControllerState", children=[
        PARAMETERS, tree("ZonegramClient_ZonegramClient", [("ZonegramClient_ConnectedSystemIpAddress", string("::1"))])]),
    "state_never_connected": tree("ZonegramControllerState", children=[
        tree("ZGL_PluginParameters", children=[NUMBERS]), tree("ZonegramClient_ZonegramClient")]),
    "every_kind": tree("ZonegramControllerState", children=[EVERY_KIND]),
    "nested_32": nested(32),
    "child_count_too_large": text("state") + compressed(0) + compressed(0x7fffffff),
    "binary_too_large": text("state") + compressed(1) + text("b") + compressed(1 << 30) + b"\x08xy" + compressed(0),
    "array_too_large": text("state") + compressed(1) + text("a") + compressed(6) + b"\x07" + compressed(0x7fffffff),
    # One item more than the check takes: an array of 1025 values without a payload.
    "too_many_items": tree("state", [("a", value("array", compressed(1025) + compressed(0) * 1025))]),
    # "A", an overlong NUL and 200 x "B", as no writer makes it.
    "name_overlong_nul": client_state(
        ("ZonegramClient_ConnectedSystemName", value("string", b"A\xc0\x80" + b"B" * 200 + b"\0"))),
    # A name that is no UTF-8 as the plug-in saves it: its text with marks, its bytes beside it.
    "name_with_its_bytes": client_state(
        ("ZonegramClient_ConnectedSystemName", string(mark("FF") + mark("FE") + "\x07")),
        ("ZonegramClient_ConnectedSystemNameBytes", value("binary", b"\xff\xfe\x07"))),
    "name_with_stale_bytes": client_state(
        ("ZonegramClient_ConnectedSystemName", string("Stage")),
        ("ZonegramClient_ConnectedSystemNameBytes", value("binary", b"\xff\xfe\x07"))),
    # What the fuzzer found: one property name twice, both empty binary values, which the reader
    # compares as two null pointers.
    "found_repeated_empty_binaries": text("state") + compressed(2) + text("b") + value("binary") + text("b")
    + value("binary") + compressed(0),
}

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "value_tree_streams")
os.makedirs(folder, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
