#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_DeckArchiveFuzzer into fuzz/corpus/deck_archives/.

An input is one byte choosing the reader (0: a deck archive, 1: a gain envelope's byte form) and
then its bytes: a flattened Message ('PM00') or an envelope (type, form, then the constant level or
the sections' point counts and points). The seeds are the cases of tests/orvacommon/db."""
import os
import struct

FIXED = {"BOOL": "?", "BYTE": "b", "SHRT": "h", "LONG": "i", "LLNG": "q", "FLOT": "f"}
S = 1000000000  # nanoseconds per second


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def fourcc(code):
    return struct.unpack(">I", code.encode("latin-1"))[0]


def message(what, fields):
    """fields: (name, kind, [items]): fixed-size kinds take numbers, 'CSTR' texts, 'MSGG' byte
    forms of Messages, any other kind ('RAWT', 'FRge') byte strings."""
    body = b""
    for name, kind, items in fields:
        if kind in FIXED:
            data = b"".join(struct.pack("<" + FIXED[kind], v) for v in items)
        elif kind == "CSTR":
            data = le32(len(items)) + b"".join(le32(len(t.encode()) + 1) + t.encode() + b"\0" for t in items)
        elif kind == "MSGG":
            data = b"".join(le32(len(m)) + m for m in items)
        else:
            data = le32(len(items)) + b"".join(le32(len(b)) + b for b in items)
        key = name.encode() + b"\0"
        body += le32(len(key)) + key + le32(fourcc(kind)) + le32(len(data)) + data
    return le32(fourcc("PM00")) + le32(what) + le32(len(fields)) + body


def ranges(*pairs):
    return b"".join(struct.pack("<hh", first, last) for first, last in pairs)


def addresses(*lists):
    return le32(len(lists)) + b"".join(struct.pack("<8H", *(tokens + [0] * (8 - len(tokens)))) for tokens in lists)


def envelope(kind, sections):
    """sections: lists of (time, level); an envelope of one point at 0 (or none) is written constant."""
    if not any(sections[1:]) and len(sections[0]) <= 1 and all(t == 0 for t, _ in sections[0]):
        return bytes([kind, 0]) + struct.pack("<f", sections[0][0][1] if sections[0] else 0.0)
    while not sections[-1]:
        sections = sections[:-1]
    return bytes([kind, 1]) + b"".join(le32(len(s)) + b"".join(struct.pack("<qf", t, l) for t, l in s)
                                       for s in sections)


def entry(entry_id, fields, id_kind="SHRT"):
    extra = [] if entry_id is None else [("frd_id", id_kind, [entry_id])]
    return message(0, fields + extra)


DECK = 3
OUTPUT_LEVEL = [0x800B, 0x8018]
FULL_ENTRY = [("fre_saa", "CSTR", ["1one", "3three"]), ("fre_db", "FLOT", [-6.0, 0.0]),
              ("fre_chn", "SHRT", [4, 5, 6, 9]), ("fre_biw", "BYTE", [2]), ("fre_fft", "BYTE", [0]),
              ("fre_thm", "FLOT", [0.5]), ("fre_clr", "LONG", [0x11223344]), ("fre_flg", "LONG", [3]),
              ("fre_ccm", "LONG", [2]), ("fre_acn", "BYTE", [1]), ("fre_fn", "CSTR", ["take [2].wav"]),
              ("fre_flh", "LLNG", [40 * S]), ("fre_xfd", "LLNG", [20000000]), ("fre_lep", "LLNG", [13 * S]),
              ("fre_lsp", "LLNG", [3 * S]), ("fre_loo", "LLNG", [-1]), ("fre_frl", "LLNG", [30 * S]),
              ("fre_fso", "LLNG", [2 * S]), ("fre_so", "LLNG", [S]), ("fre_act", "BOOL", [False])]
LOOPED_ENVELOPES = [("fre_dbe", "FRge", [envelope(1, [[(0, -10.0)], [(0, -10.0), (S, -40.0)], [(S, -10.0)]]),
                                         bytes([2, 0, 0, 0, 0, 0]),
                                         envelope(0, [[(0, -10.0), (2 * S, -40.0)]])]),
                    ("fre_lsp", "LLNG", [S]), ("fre_lep", "LLNG", [3 * S]), ("fre_loo", "LLNG", [2])]

DECK_SEEDS = {
    "empty": message(DECK, []),
    "full": message(DECK, [
        ("frd_enb", "BOOL", [False]), ("frd_ra", "LONG", [3]), ("frd_ca", "LONG", [6]), ("frd_tca", "LONG", [1]),
        ("frd_cc", "CSTR", ["recall cue 12; update subcue 3\\;4"]), ("frd_off", "LLNG", [2 * S]),
        ("frd_rof", "LLNG", [-7]), ("frd_sen", "BOOL", [True]), ("frd_stm", "LLNG", [99]),
        ("frd_cdd", "BOOL", [True]), ("frd_gnu", "BOOL", [True]), ("frd_key", "CSTR", ["key"]),
        ("frd_trm", "FLOT", [-1.5]), ("frd_fad", "LONG", [250000]),
        ("frd_uni", "RAWT", [ranges((0, 1), (4, 4))]), ("frd_dek", "RAWT", [ranges((2, 2))]),
        ("frd_e", "MSGG", [entry(1, FULL_ENTRY), entry(4, LOOPED_ENVELOPES)]),
        ("a_n", "RAWT", [addresses(OUTPUT_LEVEL, [5, 0x8018])]), ("v", "CSTR", ["1-4", ""])]),
    "entry_ids": message(DECK, [("frd_e", "MSGG", [
        entry(9, [("fre_fn", "CSTR", ["nine"])]), entry(-1, [("fre_fn", "CSTR", ["minus one"])], "BYTE"),
        entry(2, [("fre_fn", "CSTR", ["two"])], "BYTE"), entry(None, [("fre_fn", "CSTR", ["no id"])]),
        entry(9, [("fre_fn", "CSTR", ["nine again"]), ("fre_acn", "BYTE", [9])])])]),
    "legacy_fields": message(DECK, [("frd_uni", "RAWT", [b"\1\2\3"]), ("frd_ra", "LLNG", [2]), ("frd_e", "MSGG", [
        entry(0, [("fre_saa", "CSTR", ["5five", "1one", "", "1uno", "0"]), ("fre_chn", "BYTE", [-1, 5]),
                  ("fre_gn", "FLOT", [1.0, 0.0, 0.1]), ("fre_db", "FLOT", [-3.0]), ("fre_usp", "BOOL", [True]),
                  ("fre_flg", "LONG", [7]), ("fre_so", "LONG", [5])])])]),
}
ENVELOPE_SEEDS = {
    "envelope_constant": envelope(1, [[(0, -6.0)], [], []]),
    "envelope_play_time": envelope(0, [[(0, -10.0), (2 * S, -40.0)], [], []]),
    "envelope_loop_point": envelope(1, [[], [(S // 2, -3.0)], []]),
    "envelope_unordered": bytes([0, 1]) + le32(4) + b"".join(
        struct.pack("<qf", t, l) for t, l in [(2 * S, -1.0), (0, -2.0), (S, -3.0), (S, -4.0)]),
}

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "deck_archives")
os.makedirs(folder, exist_ok=True)
for name, data in DECK_SEEDS.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(b"\0" + data)
for name, data in ENVELOPE_SEEDS.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(b"\1" + data)
