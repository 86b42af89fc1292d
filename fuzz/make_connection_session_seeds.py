#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_ConnectionSessionFuzzer into fuzz/corpus/connection_sessions/.

An input is a series of Messages, each as one byte naming the session (bit 0: automation, else
control points), a uint16 length and the flattened bytes; a length of 0 ends a delivery (see
fuzz/orvacommon/ConnectionSessionFuzzer.cpp). The Messages are those the sessions' tests receive
from the simulated system: value reports, automation entries, keep-alive answers and pongs."""
from seedforms import (INPUT, LEVEL, address, address_set, bools, field, gateway_message, le16, message, messages,
                       single_value_set, strings, value_float, write_seeds)

CONTROL_POINTS, AUTOMATION = 0, 1


def received(session, *msgs):
    return b"".join(bytes([session]) + le16(len(m)) + m for m in msgs)


def end():
    return bytes([CONTROL_POINTS]) + le16(0)


REPORT = gateway_message("qnr1", address_set("csi6", address(INPUT, LEVEL, 2)), single_value_set(value_float(-6.0)))
KEEP_ALIVE_REPLY = message("!Pr5", bools("ccs_kip", True))
OTHER_PING_REPLY = message("!Pr5", strings("tag", "zg_dld"))
ENTRIES = message("!Pr2", messages("/zonegram/db/kqproj/default/maps/1", message("dbop", strings("o_name", "Stage"))))
WRAPPED = message("ccce", messages("_w", ENTRIES))

SEEDS = {
    "value_report": received(CONTROL_POINTS, REPORT, KEEP_ALIVE_REPLY) + end(),
    "automation_entries": received(AUTOMATION, ENTRIES, KEEP_ALIVE_REPLY, OTHER_PING_REPLY) + end(),
    "both_sessions": received(CONTROL_POINTS, REPORT) + received(AUTOMATION, ENTRIES) + end()
    + received(AUTOMATION, REPORT) + received(CONTROL_POINTS, ENTRIES) + end(),
    "keep_alive_variants": received(CONTROL_POINTS, KEEP_ALIVE_REPLY, message("!Pr5", bools("ccs_kip", False)),
                                    message("!Pr5")) + end(),
    "wrapped_command_back": received(AUTOMATION, WRAPPED) + received(CONTROL_POINTS, message(0)) + end(),
    # A server that sends the sessions' own notice codes once moved the owner's idea of the
    # connection: 'cccd' dropped it, 'cccc' moved it elsewhere.
    "forged_notices": received(CONTROL_POINTS, message("cccd")) + end()
    + received(AUTOMATION, message("cccc", field("dst", "IPaP", bytes(22)))) + end(),
}

if __name__ == "__main__":
    write_seeds("connection_sessions", SEEDS)
