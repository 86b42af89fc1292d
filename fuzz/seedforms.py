"""Byte forms shared by the seed writers of the protocol fuzzers: the flattened Message ('PM00')
with its typed fields, control point addresses, address and value sets in their archive Messages,
control point values, gateway request and reply Messages, the message gateway's frame, and the
length-prefixed records the fuzz targets read their inputs as. All numbers little-endian."""
import os
import struct
import zlib


def le16(v):
    return struct.pack("<H", v & 0xFFFF)


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def le64(v):
    return struct.pack("<Q", v & 0xFFFFFFFFFFFFFFFF)


def fourcc(code):
    """A four-character code as its 32-bit number ('qnr1' -> 0x716E7231)."""
    return struct.unpack(">I", code.encode("latin-1"))[0]


def code(what):
    return what if isinstance(what, int) else fourcc(what)


# ---- Messages ----------------------------------------------------------------------------------

# Types whose items are written back to back, without a count or lengths.
FIXED_SIZE = {"BOOL": "<?", "LONG": "<i", "LLNG": "<q", "FLOT": "<f", "DBLE": "<d", "SHRT": "<h", "BYTE": "<b"}


def field(name, kind, *items):
    """One field: a type code of FIXED_SIZE with Python values, 'CSTR' with texts, 'MSGG' with
    Message byte forms, or any other type code (raw data 'RAWT', flattened objects) with bytes."""
    if kind in FIXED_SIZE:
        payload = b"".join(struct.pack(FIXED_SIZE[kind], i) for i in items)
    elif kind == "CSTR":
        payload = le32(len(items)) + b"".join(le32(len(t.encode()) + 1) + t.encode() + b"\0" for t in items)
    elif kind == "MSGG":
        payload = b"".join(le32(len(m)) + m for m in items)
    else:
        payload = le32(len(items)) + b"".join(le32(len(i)) + i for i in items)
    n = name.encode() + b"\0"
    return le32(len(n)) + n + le32(fourcc(kind)) + le32(len(payload)) + payload


def message(what, *fields):
    return le32(fourcc("PM00")) + le32(code(what)) + le32(len(fields)) + b"".join(fields)


def int32s(name, *v):
    return field(name, "LONG", *v)


def int64s(name, *v):
    return field(name, "LLNG", *v)


def bools(name, *v):
    return field(name, "BOOL", *v)


def strings(name, *v):
    return field(name, "CSTR", *v)


def messages(name, *m):
    return field(name, "MSGG", *m)


# ---- Control point addresses, values and sets -------------------------------------------------

# Keyword tokens (controlpoints/ControlPointKeywords.h).
SYSTEM, INPUT, OUTPUT, MATRIX_ROW = 0x8009, 0x800A, 0x800B, 0x80AA
GEOMETRY, LEVEL, TRIM, MUTE, METER, DYNAMICS, NAME = 0x8017, 0x8018, 0x8019, 0x801B, 0x801E, 0x8023, 0x8026
LOW_LEVEL, TIME_BASE, POSITION, FAULT, PULSE = 0x8030, 0x8034, 0x8035, 0x80C6, 0x80CD


def address(*tokens):
    tokens = list(tokens) + [0] * (8 - len(tokens))
    return struct.pack("<8H", *tokens)


def address_list(*addresses):
    return le32(len(addresses)) + b"".join(addresses)


def value_bool(b):
    return bytes([0x21, 1 if b else 0])


def value_float(f):
    return bytes([0x22]) + struct.pack("<f", f)


def value_int32(i):
    return bytes([0x23]) + struct.pack("<i", i)


def value_string(text):
    return bytes([0x24]) + text.encode() + b"\0"


def value_int64(i):
    return bytes([0x29]) + struct.pack("<q", i)


def value_message(m):
    return bytes([0x26]) + m


def value_list(*values):
    return le32(len(values)) + b"".join(values)


def address_set(what, *addresses):
    """An address set's archive Message: 'csi6' single, 'csi1' list, 'csi2' block (two corners)."""
    return message(what, field("cpas", "RAWT", address_list(*addresses)))


def single_value_set(value):
    return message("cvi4", field("cpvs", "RAWT", le32(1) + value))


def list_value_set(*values, repeat=-1, reported=-1):
    return message("cvi1", field("cpvs", "RAWT", struct.pack("<ii", repeat, reported) + value_list(*values)))


def gateway_message(what, addresses=None, values=None, *more):
    """A request or reply of the control point protocol: the sets archived under "a" and "v"."""
    fields = []
    if addresses is not None:
        fields.append(messages("a", addresses))
    if values is not None:
        fields.append(messages("v", values))
    return message(what, *(fields + list(more)))


# ---- Framing and records -------------------------------------------------------------------------

def frame(body, level=0):
    """The message gateway's frame: body size, encoding 'Enc0' (plain) or 'Enc1'..'Enc9' with the
    body as one codec block standing alone ('zlic', raw length, deflate output ending with a sync
    flush)."""
    if level:
        deflater = zlib.compressobj(level, zlib.DEFLATED, 15, 8, zlib.Z_DEFAULT_STRATEGY)
        body = le32(fourcc("zlic")) + le32(len(body)) + deflater.compress(body) + deflater.flush(zlib.Z_SYNC_FLUSH)
    return le32(len(body)) + le32(fourcc("Enc0") + level) + body


def records(*items):
    """Each item with a little-endian uint16 length in front; None ends a delivery (length 0)."""
    return b"".join(le16(0) if i is None else le16(len(i)) + i for i in items)


def write_seeds(folder_name, seeds):
    """Writes each seed as fuzz/corpus/<folder_name>/<name>."""
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", folder_name)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
