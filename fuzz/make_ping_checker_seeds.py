#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_PingCheckerSessionFuzzer into fuzz/corpus/ping_checker/.

An input is one byte (ping count in the low 4 bits, bit 4: the owner lets the checker run after a
pong), then records: 0 a datagram (sender byte, uint16 length, bytes), 1 a pulse after a uint16
number of milliseconds, 2 output, 3 the owner ends the checker (see
fuzz/orvacommon/PingCheckerSessionFuzzer.cpp). The datagrams are the system's pongs as the ping
checker's tests send them: framed Messages, plain and compressed."""
from seedforms import bools, frame, le16, message, strings, write_seeds

DATAGRAM, PULSE, OUTPUT, END = range(4)
FROM_SERVER, FROM_ELSEWHERE = 1, 2


def datagram(payload, sender=FROM_SERVER):
    return bytes([DATAGRAM, sender]) + le16(len(payload)) + payload


def pulse(millis):
    return bytes([PULSE]) + le16(millis)


EMPTY_PONG = frame(message(0))
KEEP_ALIVE_REPLY = frame(message("!Pr5", bools("ccs_kip", True)))
COMPRESSED_PONG = frame(message("!Pr5", strings("mlname", "Core A" * 8)), level=6)

SEEDS = {
    "pong_after_pings": bytes([10]) + pulse(0) + bytes([OUTPUT]) + pulse(100) + bytes([OUTPUT]) + datagram(EMPTY_PONG),
    "no_pong": bytes([10]) + b"".join(pulse(100) + bytes([OUTPUT]) for _ in range(12)),
    "late_pulses": bytes([10]) + pulse(0) + pulse(350) + pulse(420) + bytes([OUTPUT]) + pulse(300),
    "pongs_kept_running": bytes([0x13]) + pulse(0) + datagram(KEEP_ALIVE_REPLY) + datagram(COMPRESSED_PONG)
    + datagram(EMPTY_PONG, FROM_ELSEWHERE) + pulse(100) + bytes([OUTPUT]),
    "junk_then_end": bytes([5]) + pulse(0) + datagram(b"\x00\x01\x02") + datagram(EMPTY_PONG[:9]) + bytes([END])
    + datagram(EMPTY_PONG) + pulse(2000),
}

if __name__ == "__main__":
    write_seeds("ping_checker", SEEDS)
