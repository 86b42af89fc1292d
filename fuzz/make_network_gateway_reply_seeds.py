#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_NetworkGatewayReplyFuzzer into fuzz/corpus/network_gateway_replies/.

An input is one flags byte (bit 0: disconnected, bit 1: batch endings for the restless
subscriber), then Messages, each as a little-endian uint16 length and its flattened bytes; a
length of 0 ends a delivery. In a "k" string @1 and @2 name the subscribers' identities and @T the
hub's time-base key (see fuzz/orvacommon/NetworkGatewayReplyFuzzer.cpp). The Messages are those
of the gateway's tests: value reports, request replies and event reports."""
import base64
import struct

from seedforms import (FAULT, INPUT, LEVEL, MATRIX_ROW, METER, MUTE, NAME, POSITION, SYSTEM, TIME_BASE,
                       address, address_list, address_set, field, fourcc, gateway_message, le32, list_value_set,
                       message, records, single_value_set, strings, value_bool, value_float, value_int64,
                       value_string, write_seeds)


def value_point(x, y):
    return bytes([0x25]) + struct.pack("<ff", x, y)


LEVEL_3 = address(INPUT, LEVEL, 3)
REPORT_ONE = gateway_message("qnr1", address_set("csi6", LEVEL_3), single_value_set(value_float(-10.0)))
REPORT_MANY = gateway_message(
    "qnr1",
    address_set("csi1", address(INPUT, LEVEL, 0), address(INPUT, MUTE, 1), address(INPUT, NAME, 3),
                address(MATRIX_ROW, POSITION, 3), address(SYSTEM, TIME_BASE), address(SYSTEM, METER, FAULT)),
    list_value_set(value_float(0.0), value_bool(True), value_string("Kick"), value_point(0.25, -0.5),
                   value_int64(5000000000000), value_bool(False)))
REPORT_BLOCK = gateway_message("qnr1", address_set("csi2", address(INPUT, LEVEL, 0), address(INPUT, LEVEL, 7)),
                               single_value_set(value_float(-3.5)))
REPORT_SHORT_VALUES = gateway_message("qnr1", address_set("csi1", address(INPUT, LEVEL, 0), LEVEL_3),
                                      list_value_set(value_float(1.0), repeat=0, reported=1))
REQUEST_REPLY = gateway_message("qnr2", address_set("csi1", address(INPUT, LEVEL, 0), LEVEL_3),
                                list_value_set(value_float(-1.0), value_float(-2.0)), strings("k", "@1:k1"))
RESTLESS_REPLY = gateway_message("qnr2", address_set("csi6", address(MATRIX_ROW, POSITION, 3)),
                                 single_value_set(value_point(0.5, 0.5)), strings("k", "@2:k2"))
TIME_BASE_REPLY = gateway_message("qnr2", address_set("csi6", address(SYSTEM, TIME_BASE)),
                                  single_value_set(value_int64(7000000000000)), strings("k", "@T"))
STRANGER_REPLY = gateway_message("qnr2", address_set("csi6", LEVEL_3), single_value_set(value_float(0.0)),
                                 strings("k", "AAAAAAAAAAAAAAAB:k1"))
EVENTS = message("qnr5", strings("evn", "cue5", "mix1"))
# A block at the iteration bound (320 rows of 32,768 addresses, 175 bytes as a report) holding
# subscribed addresses: a report whose cost must follow the records held, not the size stated.
REPORT_BLOCK_AT_BOUND = gateway_message("qnr1", address_set("csi2", address(INPUT, LEVEL, 0, 0),
                                                            address(INPUT, LEVEL, 319, 0x7FFF)),
                                        list_value_set(value_float(-6.0)))
# What the fuzzer found: value reports, one of them a block of 2,951,424 addresses (1,281 x 9 x 256),
# which took seconds while every report was walked address by address.
FOUND_BLOCK_REPORTS = base64.b64decode(
    "AAsBMDBNUDFybnECAAAAAgAAAGEAR0dTTY0AAACJAAAAMDBNUDFpc2MBAAAABQAAAGNwYXMAVFdBUmwAAAABAAAAZAAAAAYAAAAKgBiA"
    "AAAAAAAAAAAAAAAACoAbgAEAAAAAAAAAAAAAAAqAJoADAAAAAAAAAAAAAACqgDWAAwAAAAAAAAAAAAAACYA0gAAAAAAAAAAAAAAAAAmA"
    "HoDGgAAAAAAAAAAAAAACAAAAdgBHR1NNVgAAAFIAAAAwME1QMWl2YwEAAAAFAAAAY3B2cwBUV0FSNQAAAAEAAAAtAAAA/////wr///8G"
    "AAAAIgAAAAAhASRLaWNrACUAAIA+AAAAvykAUDknjAQAACEApwAwME1QMXJucQIAAAACAAAAYQBHR1NNTQAAAEkAAAAwME1QMmlzYwEA"
    "AAAFAAAAY3BhcwBUV0FSLAAAAAEAAAAkAAAAAgAAAAqAGIX///8AAAAAAAAAAAAKgBiABwAAAAAAAAAAAAAAAgAAAHYAR0dTTTIAAAAu"
    "AAAAMDBNUDRpdmMBAAAABQAAAGNwdnMAVFdBUhEAAAABAAAACQAAAAEAAAAiAABgwAAArwAwME1QMXJucQIAAAACAAAAYQBHR1NNTQAA"
    "AEkAAAAwME1QMWlzYwEAAAAFAAAAY3BhcwBUV0FSLAAAAAEAAAAkAAAAAgAAAAqAGIAAAAAAAAAAAAAAAAAKgBiAAwAAAAAAAAAAAAAA"
    "AgAAAHYAR0dTTToAAAA2AAAAMDBNUDFpdmMBAAAABQAAAGNwdnMAVFdBUhkAAAABAAAAEQAAAAAAAAABAAAAAQAAACIAAIA/AAA=")



def raw_address_set(what, body):
    """An address set's archive Message holding body as its byte form."""
    return message(what, field("cpas", "RAWT", body))


def multi_address_set(*subsets):
    """'csi4': per subset (type code, byte form) a record of its size, its type code and its bytes."""
    return raw_address_set("csi4", b"".join(le32(len(b)) + le32(fourcc(w)) + b for w, b in subsets))


def indexed_block(*positions):
    """'csi5''s byte form: per position its (first, last) token ranges."""
    return le32(len(positions)) + b"".join(
        le32(4 * len(p)) + b"".join(struct.pack("<HH", f, last) for f, last in p) for p in positions)


def block(first, last):
    return address_list(first, last)


# Sets that state about as many addresses as a walk may take in a few bytes, each holding
# subscribed addresses, in shapes that were once walked address by address: a multi set holding a
# table, an indexed block whose ranges repeat (every address at five places), 200 copies of one
# block. The last holds the subscribed addresses at far more places than a report may, and is
# refused.
REPORT_MULTI_HOLDING_A_TABLE = gateway_message(
    "qnr1", multi_address_set(("csi3", address_list(LEVEL_3, address(INPUT, LEVEL, 0))),
                              ("csi2", block(address(INPUT, LEVEL, 0, 0), address(INPUT, LEVEL, 318, 0x7FFF)))),
    list_value_set(value_float(-7.0)))
REPORT_REPEATING_RANGES = gateway_message(
    "qnr1", raw_address_set("csi5", indexed_block([(INPUT, INPUT)], [(LEVEL, LEVEL)], [(0, 287)] * 5, [(0, 7280)])),
    list_value_set(value_float(-8.0), value_float(-9.0), repeat=0))
REPORT_COPIES_OF_ONE_BLOCK = gateway_message(
    "qnr1", multi_address_set(*[("csi2", block(address(INPUT, LEVEL, 0, 0), address(INPUT, LEVEL, 287, 181)))] * 200),
    single_value_set(value_float(-10.0)))
# Values of 128 copies a byte: 7,680,001 values in 60 KB, for the address of one record.
REPORT_LONG_RUN_OF_VALUES = gateway_message(
    "qnr1", address_set("csi6", LEVEL_3),
    message("cvi1", field("cpvs", "RAWT", struct.pack("<ii", -1, -1) + le32(1 + 128 * 60000) + value_float(-12.0) +
                          bytes([0xFF]) * 60000)))
REPORT_RANGES_REPEATING_TOO_OFTEN = gateway_message(
    "qnr1", raw_address_set("csi5", indexed_block([(INPUT, INPUT)], [(LEVEL, LEVEL)], [(0, 400)] * 1000)),
    single_value_set(value_float(-11.0)))

SEEDS = {
    "one_report": bytes([0]) + records(REPORT_ONE, None),
    "reports": bytes([0]) + records(REPORT_MANY, REPORT_BLOCK, None, REPORT_SHORT_VALUES, None),
    "request_replies": bytes([0]) + records(REQUEST_REPLY, RESTLESS_REPLY, TIME_BASE_REPLY, None),
    "stranger_and_events": bytes([2]) + records(STRANGER_REPLY, EVENTS, None, RESTLESS_REPLY, RESTLESS_REPLY, None),
    "disconnected": bytes([1]) + records(REPORT_MANY, REQUEST_REPLY, EVENTS, None),
    "unknown_reply": bytes([0]) + records(message("qnr9", strings("k", "@1:k1")), message("qnr1"), None),
    "block_at_bound": bytes([2]) + records(REPORT_BLOCK_AT_BOUND, None),
    "found_block_reports": FOUND_BLOCK_REPORTS,
    "report_shapes_at_bound": bytes([2]) + records(REPORT_MULTI_HOLDING_A_TABLE, REPORT_REPEATING_RANGES, None,
                                                   REPORT_COPIES_OF_ONE_BLOCK, None),
    "report_refused": bytes([0]) + records(REPORT_RANGES_REPEATING_TOO_OFTEN, REPORT_ONE, None),
    "report_long_run_of_values": bytes([0]) + records(REPORT_LONG_RUN_OF_VALUES, None),
}

if __name__ == "__main__":
    write_seeds("network_gateway_replies", SEEDS)
