#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_AutomationResultFuzzer into fuzz/corpus/automation_results/.

An input is one flags byte (bit 0: server command set, bit 1: disconnected), then Messages, each as
a little-endian uint16 length and its flattened bytes ('PM00'); a length of 0 ends a delivery. In
"tag", "!TRid" and "sub_src" strings @R, @B, @1, @2, @3 name the stack's parts and subscribers and
@X an object that is no subscriber (see fuzz/orvacommon/AutomationResultFuzzer.cpp)."""
import os
import struct


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def fourcc(code):
    return struct.unpack(">I", code.encode("latin-1"))[0]


def cstring(text):
    data = text.encode() + b"\0"
    return le32(len(data)) + data


def message(what, fields):
    """fields: (name, kind, [items]) with kind 'CSTR' (texts), 'BOOL' (bools) or 'MSGG' (byte forms)."""
    body = b""
    for name, kind, items in fields:
        if kind == "CSTR":
            data = le32(len(items)) + b"".join(cstring(t) for t in items)
        elif kind == "BOOL":
            data = bytes(1 if b else 0 for b in items)
        else:
            data = b"".join(le32(len(m)) + m for m in items)
        body += cstring(name) + le32(fourcc(kind)) + le32(len(data)) + data
    return le32(fourcc("PM00")) + le32(what if isinstance(what, int) else fourcc(what)) + le32(len(fields)) + body


def record(name):
    return message("dbop", [("o_name", "CSTR", [name])] if name else [("o_cmt", "CSTR", ["unnamed"])])


def strings(what, fields):
    return message(what, [(n, "CSTR", [v]) for n, v in fields])


def delivery(*messages):
    return b"".join(struct.pack("<H", len(m)) + m for m in messages) + struct.pack("<H", 0)


ROOT = "/zonegram/db/kqproj/"
ENTRIES = message("!Pr2", [("!SnRd", "CSTR", [ROOT + "default/maps/2", "/a/b/other/default/maps/3"]),
                           (ROOT + "default/maps/1", "MSGG", [record("Stage"), record(None)]),
                           (ROOT + "default/traj/7/I1", "MSGG", [record("n")])])
INDEXES = message("!Pr4", [(ROOT + "default/traj/7", "CSTR",
                            ["c", "i0:I1", "i3:K7", "r12:I4", "x9", "i99999999999:K"])])
ANSWER = (strings("!Pr5", [("sub_src", "@2,@X,junk")]),
          message("!Pr2", [(ROOT + "default/maps/1", "MSGG", [record("Hall")])]),
          strings("!Pr5", [("sub_src", "")]))

SEEDS = {
    "entries_and_indexes": bytes([0]) + delivery(ENTRIES, INDEXES),
    "server_set_entries": bytes([1]) + delivery(message("!Pr2", [("default/maps/4", "MSGG", [record("Four")])])),
    "subscription_answer": bytes([0]) + delivery(*ANSWER) + delivery(ENTRIES),
    "request_reply": bytes([0]) + delivery(message("!Pr7", [("!TRid", "CSTR", ["@R:@B:@2:k"]),
                                                             (ROOT + "default/maps/1", "MSGG", [record("Stage")])]),
                                           strings("!Pr7", [("!TRid", "@R:@B:@X:k")])),
    "ping_replies": bytes([0]) + delivery(strings("!Pr5", [("tag", "@R:@B:@2:zg_dld")]),
                                          strings("!Pr5", [("tag", "@R:@X:@2:zg_dld")]),
                                          strings("!Pr5", [("tag", "@R:@B:@X:zg_dld")]),
                                          message("!Pr5", [("_natbt", "BOOL", [True])])),
    "tagged_and_named": bytes([0]) + delivery(strings("zzzz", [("tag", "@1")]), strings("zzzz", [("tag", "@X")]),
                                              message(0x43726587, [("mlname", "CSTR", ["Mix 1"])]),
                                              strings(0x43726583, [("tag", "@R:@B:@2:t")])),
    "disconnected": bytes([2]) + delivery(ENTRIES, strings("!Pr5", [("tag", "@R:@B:@2:zg_dld")])),
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "automation_results")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
