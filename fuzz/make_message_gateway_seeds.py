#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_MessageGatewayFuzzer into fuzz/corpus/message_gateway/.

An input is one mode byte, then a byte stream of frames or a series of datagrams (see
fuzz/zorbel/MessageGatewayFuzzer.cpp). The Messages inside are the seeds of the Message reader
(fuzz/corpus/message_unflatten/). A frame is uint32 body size, uint32 encoding 'Enc0'..'Enc9',
then the body; a compressed body is one codec block: 'zlib' (continuing) or 'zlic' (standing
alone), uint32 raw length, then deflate output ending with a sync flush. All numbers little-endian."""
import os
import struct
import zlib

from seedforms import int32s, message, messages as message_field

HERE = os.path.dirname(os.path.abspath(__file__))
MESSAGES = os.path.join(HERE, "corpus", "message_unflatten")
OUT = os.path.join(HERE, "corpus", "message_gateway")

ENC0 = 0x456E6330
CONTINUING, STANDING_ALONE = 0x7A6C6962, 0x7A6C6963
DATAGRAMS, BODY_LIMIT = 1, 2
NESTED_LIMIT = 64  # of a gateway under the body limit


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def frame(encoding, body):
    return le32(len(body)) + le32(encoding) + body


class Deflater:
    """One sender's compression stream: blocks continue it until it is restarted."""

    def __init__(self, level):
        self.level = level
        self.restart()

    def restart(self):
        self.stream = zlib.compressobj(self.level, zlib.DEFLATED, 15, 8, zlib.Z_DEFAULT_STRATEGY)
        self.fresh = True

    def block(self, raw, stand_alone=False):
        if stand_alone:
            self.restart()
        marker = STANDING_ALONE if stand_alone else CONTINUING
        data = self.stream.compress(raw) + self.stream.flush(zlib.Z_SYNC_FLUSH)
        return le32(marker) + le32(len(raw)) + data


def read_limit_mode(shift):
    return (shift % 64) << 2


def datagram(sender, payload):
    return bytes([sender]) + struct.pack("<H", len(payload)) + payload


def main():
    names = sorted(os.listdir(MESSAGES))
    messages = [open(os.path.join(MESSAGES, n), "rb").read() for n in names]
    messages = [m for m in messages if len(m) > 0]
    os.makedirs(OUT, exist_ok=True)
    seeds = {}

    plain = b"".join(frame(ENC0, m) for m in messages)
    seeds["stream_plain_byte_by_byte"] = bytes([read_limit_mode(0)]) + plain
    seeds["stream_plain_in_8_byte_reads"] = bytes([read_limit_mode(3)]) + plain
    seeds["stream_plain_under_the_body_limit"] = bytes([read_limit_mode(12) | BODY_LIMIT]) + plain

    # Every compressed level, each a stream that continues over three frames, the last frame
    # standing alone; the level changes from frame group to frame group.
    compressed = b""
    for level in range(1, 10):
        d = Deflater(level)
        for i, m in enumerate(messages[:3]):
            compressed += frame(ENC0 + level, d.block(m, stand_alone=(i == 2)))
    seeds["stream_every_level"] = bytes([read_limit_mode(12)]) + compressed
    seeds["stream_every_level_in_4_byte_reads"] = bytes([read_limit_mode(2) | 0]) + compressed[:1500]

    # Transactions of nested pings at the bound of nested Messages, one past it, and past it only
    # with the deeper ones: the last two are refused unread.
    ping = message("!Pc9", int32s("sub_src", 7))
    def transaction(*items):
        return message("!Pc=", message_field("!SnKy", *items))
    limited = bytes([read_limit_mode(12) | BODY_LIMIT])
    seeds["stream_nesting_at_the_bound"] = limited + frame(ENC0, transaction(*[ping] * NESTED_LIMIT))
    seeds["stream_nesting_past_the_bound"] = limited + frame(ENC0, transaction(*[ping] * (NESTED_LIMIT + 1)))
    seeds["stream_nesting_past_the_bound_deeper"] = limited + frame(ENC0, transaction(*[transaction(ping, ping)] * 22))

    # Datagrams: two senders with streams of their own, interleaved, one plain datagram, and one
    # sender without an address.
    a, b = Deflater(6), Deflater(6)
    packets = b""
    for m in messages:
        packets += datagram(0, frame(ENC0 + 6, a.block(m)))
        packets += datagram(1, frame(ENC0 + 6, b.block(m)))
    packets += datagram(2, frame(ENC0, messages[0]))
    packets += datagram(3, frame(ENC0 + 3, Deflater(3).block(messages[-1], stand_alone=True)))
    seeds["datagrams_two_senders"] = bytes([DATAGRAMS]) + packets
    seeds["datagrams_under_the_body_limit"] = bytes([DATAGRAMS | BODY_LIMIT]) + packets

    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
        print(name, len(data))


if __name__ == "__main__":
    main()
