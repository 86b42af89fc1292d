#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_SimControlPointRequestFuzzer into fuzz/corpus/sim_control_point_requests/.

An input is a series of requests, each as one byte naming the session (1 to 3; 0 closes and reopens
session 3), a uint16 length and the flattened request (see
fuzz/zonegram_sim/SimControlPointRequestFuzzer.cpp). The requests are those the control point
session's tests send: every request code with its sets."""
from seedforms import (INPUT, LEVEL, MATRIX_ROW, MUTE, NAME, POSITION, SYSTEM, TIME_BASE, address, address_set,
                       bools, gateway_message, le16, list_value_set, message, messages, single_value_set, strings,
                       value_bool, value_float, value_string, write_seeds)


def sent(session, *requests):
    return b"".join(bytes([session]) + le16(len(r)) + r for r in requests)


LEVEL_3 = address(INPUT, LEVEL, 3)
LEVELS = address_set("csi2", address(INPUT, LEVEL, 0), address(INPUT, LEVEL, 7))
SUBSCRIBE = gateway_message("qnt1", address_set("csi1", LEVEL_3, address(MATRIX_ROW, POSITION, 0),
                                                address(SYSTEM, TIME_BASE), address(INPUT, NAME, 1)))
SUBSCRIBE_BLOCK = gateway_message("qnt1", LEVELS)
WRITE = gateway_message("qnt4", address_set("csi6", LEVEL_3), single_value_set(value_float(-12.0)))
WRITE_MANY = gateway_message("qnt4", address_set("csi1", address(INPUT, MUTE, 1), address(INPUT, NAME, 1)),
                             list_value_set(value_bool(True), value_string("Snare")))
WRITE_SETS = message("qntA", messages("a", address_set("csi6", LEVEL_3), address_set("csi6", address(INPUT, LEVEL, 4))),
                     messages("v", single_value_set(value_float(0.0))))
REQUEST = gateway_message("qnt7", LEVELS, None, strings("k", "ABCDEFGHIJKLMNOP:k1"))
ADJUST = gateway_message("qntD", address_set("csi6", LEVEL_3), single_value_set(value_float(3.0)),
                         messages("minv", single_value_set(value_float(-90.0))),
                         messages("maxv", single_value_set(value_float(10.0))))
EVENTS = (message("qntL", strings("evn", "cue*")), message("qntH", strings("evn", "cue5")),
          message("qntM", strings("evn", "cue*")), message("qntN"))
OVERSIZED = gateway_message("qnt1", address_set("csi2", address(INPUT, 0x8000, LEVEL, 0x8000, 0x8000),
                                                address(INPUT, 0x7FFF, LEVEL, 0x7FFF, 0x7FFF)))

SEEDS = {
    "subscribe_and_write": sent(1, SUBSCRIBE) + sent(2, SUBSCRIBE_BLOCK) + sent(2, WRITE, WRITE_MANY),
    "write_sets_and_adjust": sent(1, SUBSCRIBE_BLOCK) + sent(3, WRITE_SETS, ADJUST),
    "request_and_cancel": sent(1, REQUEST, message("qnt;", strings("k", "ABCDEFGHIJKLMNOP:k1"))),
    "events": sent(1, EVENTS[0]) + sent(2, EVENTS[1]) + sent(1, EVENTS[2], EVENTS[3]) + sent(2, EVENTS[1]),
    "unsubscribe_and_close": sent(3, SUBSCRIBE, gateway_message("qnt2", address_set("csi6", LEVEL_3)))
    + sent(0, b"") + sent(1, WRITE) + sent(3, message("qnt3")),
    "ping_and_unknown": sent(1, message("!Pc9", bools("ccs_kip", True)), message("qnt9"), OVERSIZED),
}

if __name__ == "__main__":
    write_seeds("sim_control_point_requests", SEEDS)
