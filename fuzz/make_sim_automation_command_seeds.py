#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_SimAutomationCommandFuzzer into fuzz/corpus/sim_automation_commands/.

An input is a series of commands, each as one byte naming the session (1 to 3; 0 closes and reopens
session 3), a uint16 length and the flattened command (see
fuzz/zonegram_sim/SimAutomationCommandFuzzer.cpp). The commands are those the automation
session's tests send, of both command sets, over the fuzzer's database of two maps and a
trajectory."""
from seedforms import bools, int32s, le16, message, messages, strings, write_seeds


def sent(session, *commands):
    return b"".join(bytes([session]) + le16(len(c)) + c for c in commands)


def record(what, name):
    return message(what, strings("o_name", name)) if name else message(what)


SUBSCRIBE_MAPS = message("!Pc1", bools("SUBSCRIBE:default/maps/*", True))
SUBSCRIBE_QUIETLY = message("!Pc1", bools("SUBSCRIBE:kqproj/default/traj/*", True), bools("!SnQs", True))
UPLOAD = message("CueB", messages("default/maps/5", record("dbop", "Hall")))
UPLOAD_QUIET = message("!Pc4", messages("default/maps/6", record("dbop", "Foyer")), bools("suppressreply", True))
INSERT = message("CueC", strings("!SnKy", "default/traj/7"), messages("I1", record("dbok", "between")))
APPEND = message("!Pc8", strings("!SnKy", "default/traj/7"), messages("append", record("dbok", "last")))
MOVE = message("CueD", strings("default/traj/7/I2", "I1"))
REMOVE = message("CueH", strings("!SnKy", "default/maps/1"))
REQUEST = message("!PcC", strings("!SnKy", "kqproj/default/maps/*"), strings("!TRid", "ABCDEFGHIJKLMNOP:left"))
UNSUBSCRIBE = message("!Pc3", strings("!SnKy", "SUBSCRIBE:default/maps/*"))
TRANSACTION = message("!Pc=", messages("!SnKy", UPLOAD, INSERT, message("!Pc=", messages("!SnKy", REMOVE))),
                      strings("undotitle", "Add a map"))
PINGS = (message("!Pc9", strings("sub_src", "ABCDEFGHIJKLMNOP")), message("!Pc9", bools("_natbt", True)),
         message("CueN", int32s("n", 7)))

SEEDS = {
    "subscribe_and_upload": sent(1, SUBSCRIBE_MAPS) + sent(2, UPLOAD, UPLOAD_QUIET) + sent(1, UNSUBSCRIBE),
    "index_changes": sent(1, SUBSCRIBE_QUIETLY) + sent(2, INSERT, APPEND, MOVE),
    "remove_and_request": sent(1, SUBSCRIBE_MAPS, REQUEST) + sent(3, REMOVE) + sent(0, b"") + sent(3, REQUEST),
    "transaction": sent(1, SUBSCRIBE_MAPS) + sent(2, TRANSACTION),
    "pings_and_others": sent(1, *PINGS) + sent(2, message("!PcD"), message("CueI"), message("Cue}"), message("zzzz")),
}

if __name__ == "__main__":
    write_seeds("sim_automation_commands", SEEDS)
