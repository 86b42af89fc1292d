#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_ZoneMapWatcherFuzzer into fuzz/corpus/zone_maps/.

An input is one mode byte (bit 0: distance mode), then operations, each an opcode byte and its
little-endian operands (see fuzz/orvacommon/ZoneMapWatcherFuzzer.cpp). The maps are those of the
watcher's tests: the worked triangle, relays and followers, two trisets over a square."""
import os
import struct

NODE, LINK, TRISET, REMOVE, EVENT, LEVEL, STATUS, NAME = range(8)
ALL_FIELDS = 0x1F
BATCH_END, DOWNLOADED, OTHER_REPLY, CONNECTION = range(4)


def node(id, x, y, type=1, output=0xFFFF, category=32779, attenuation=0.0, mask=ALL_FIELDS):
    return struct.pack("<BBffBHHfB", NODE, id, x, y, type, output, category, attenuation, mask)


def link(node, index, target, weight=1.0):
    return struct.pack("<BBbbf", LINK, node, index, target, weight)


def triset(id, a, b, c, named=1):
    return struct.pack("<BBbbbB", TRISET, id, a, b, c, named)


def remove(kind, id, index=0):
    return struct.pack("<BBBb", REMOVE, kind, id, index)


def event(which):
    return struct.pack("<BB", EVENT, which)


def level(x, y, spread=0.25, output=1, row=0, aux=0):
    return struct.pack("<BHfffHB", LEVEL, row, x, y, spread, output, aux)


def status():
    return struct.pack("<B", STATUS)


def name(x, y, row=0):
    return struct.pack("<BHff", NAME, row, x, y)


TRIANGLE = node(1, 0, 0, output=1) + node(2, 10, 0, output=2) + node(3, 0, 10, output=3) + triset(1, 1, 2, 3)

SEEDS = {
    "worked_triangle": b"\x00" + TRIANGLE + event(DOWNLOADED)
    + b"".join(level(2, 3, 0.25, out) for out in (1, 2, 3)) + name(2, 3) + name(20, 20) + status(),
    "relay_and_follower": b"\x00" + node(1, 0, 0, output=1) + node(2, 10, 0, type=2) + node(3, 0, 10, output=3)
    + triset(1, 1, 2, 3) + node(10, 20, 20, output=10) + node(20, 50, 50, type=3, output=20)
    + link(2, 0, 10, 1.0) + link(2, -1, 20, 3.0) + link(20, 0, 1, 0.5) + event(DOWNLOADED)
    + level(2, 3, 0.0, 10) + level(2, 3, 0.0, 20) + status(),
    "square_in_distance_mode": b"\x01" + node(1, 0, 0, output=1) + node(2, 10, 0, output=2)
    + node(3, 10, 10, output=3) + node(4, 0, 10, output=4, category=32780) + triset(1, 1, 2, 3)
    + triset(2, 1, 3, 4, 0) + event(DOWNLOADED) + level(5, 5, 0.5, 4, aux=1) + level(30, -7, 0.5, 2) + status()
    + name(8, 2, 1) + name(2, 8, 1),
    "changes_removals_and_reconnection": b"\x00" + TRIANGLE + event(BATCH_END) + level(2, 3) + event(OTHER_REPLY)
    + event(DOWNLOADED) + node(3, 0, 10, output=3, attenuation=-6.0) + event(BATCH_END) + level(2, 3, 0.25, 3)
    + remove(0, 2) + remove(1, 2, -1) + event(BATCH_END) + level(2, 3) + event(CONNECTION) + status()
    + node(1, float("nan"), 0, output=1, mask=0x3F) + level(float("nan"), 1) + name(float("inf"), 0),
}

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "zone_maps")
os.makedirs(folder, exist_ok=True)
for seed_name, data in SEEDS.items():
    with open(os.path.join(folder, seed_name), "wb") as f:
        f.write(data)
