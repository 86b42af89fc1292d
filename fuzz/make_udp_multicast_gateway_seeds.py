#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_UDPMulticastGatewayFuzzer into fuzz/corpus/udp_multicast_gateway/.

An input is one flags byte (bit 0: receive everything, bit 1: batch endings for the restless
subscriber, bit 2: every stream silent after the first batch), a uint16 length and a flattened
meter geometry, then datagrams each with a uint16 length before it; a length of 0 ends a batch
(see fuzz/orvacommon/UDPMulticastGatewayFuzzer.cpp). The geometry and packets are those of the
gateway's and the receiver's tests: levels, dynamics, volts and int32 meters, plain and
compressed."""
import struct
import zlib

from seedforms import (DYNAMICS, INPUT, METER, address, field, int32s, le16, le32, message, records,
                       write_seeds)

SYSTEM_KEY = 0x1234
TARGET = struct.pack("<QQIH", 0x100, 0xFF12000000000000, 5, 30000)  # [ff12::100@5]:30000


def block(first, last):
    return le32(2) + first + last


def location(stream, role, offset, count, size):
    return struct.pack("<BBHHH", stream, role, offset, count, size)


def geometry(*blocks):
    """blocks: (first, last, location) each."""
    return message(0, field("mg_mt", "IPaP", TARGET), int32s("mg_sk", SYSTEM_KEY),
                   field("mg_cps", "csi2", *[block(f, l) for f, l, _ in blocks]),
                   field("mg_mdl", "mtdl", *[loc for _, _, loc in blocks]))


def header(kind, stream, role, seq, clock=1000, period=20, system=SYSTEM_KEY):
    return kind + b"M" + struct.pack("<IBBBBHHQ", system, 0, stream, role, 1, seq, period, clock)


def plain(stream, role, seq, data, **more):
    return header(b"G", stream, role, seq, **more) + data


def compressed(stream, role, seq, data):
    return header(b"Z", stream, role, seq) + zlib.compress(data)


METERS = (address(INPUT, METER, 0), address(INPUT, METER, 7), location(2, 0, 22, 8, 1))
DYNAMICS_METERS = (address(INPUT, DYNAMICS, METER, 0), address(INPUT, DYNAMICS, METER, 3), location(7, 3, 22, 4, 1))
GPIO, ANALOG, VOLTAGE, AES, RECEIVE, RATE, SOLO = 0x804B, 0x8016, 0x805E, 0x809A, 0x809C, 0x803D, 0x801A
VOLTAGES = (address(GPIO, ANALOG, INPUT, VOLTAGE, 0), address(GPIO, ANALOG, INPUT, VOLTAGE, 3), location(3, 1, 22, 4, 2))
RATES = (address(AES, RECEIVE, RATE, 0), address(AES, RECEIVE, RATE, 3), location(3, 1, 30, 4, 4))
SOLOS = (address(INPUT, SOLO, 0), address(INPUT, SOLO, 3), location(3, 1, 46, 4, 1))
GEOMETRY = geometry(METERS, DYNAMICS_METERS)
WIDE_GEOMETRY = geometry(METERS, DYNAMICS_METERS, VOLTAGES, RATES, SOLOS)


def seed(flags, geometry_bytes, *datagrams):
    return bytes([flags]) + le16(len(geometry_bytes)) + geometry_bytes + records(*datagrams)


LEVELS = bytes([100, 101, 230, 103, 104, 105, 106, 107])
SEEDS = {
    "levels": seed(0, GEOMETRY, plain(2, 0, 1, LEVELS), None, plain(2, 0, 2, bytes(range(120, 128))), None),
    "dynamics_and_clock": seed(2, GEOMETRY, plain(7, 3, 1, bytes([0, 0, 133, 0]), clock=5000, period=10),
                               plain(2, 0, 1, LEVELS, clock=6000, period=50), None),
    "compressed": seed(1, GEOMETRY, compressed(2, 0, 5, LEVELS), compressed(7, 3, 5, bytes([1, 2, 3, 4])), None),
    "volts_rates_and_bools": seed(0, WIDE_GEOMETRY, plain(3, 1, 1, struct.pack("<4H4i4B", 0, 511, 1023, 65535,
                                                                            48000, -1, 96000, 1, 0, 1, 2, 255)), None),
    "sequence_and_panic": seed(4, GEOMETRY, plain(2, 0, 10, LEVELS), plain(2, 0, 9, LEVELS), plain(2, 0, 65535, LEVELS),
                               None, plain(2, 0, 11, LEVELS), None),
    "other_system": seed(0, GEOMETRY, plain(2, 0, 1, LEVELS, system=0x4321), plain(2, 0, 1, LEVELS[:3]), None),
    "no_geometry": seed(3, b"", plain(2, 0, 1, LEVELS), None),
}

if __name__ == "__main__":
    write_seeds("udp_multicast_gateway", SEEDS)
