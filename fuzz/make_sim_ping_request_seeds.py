#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_SimPingRequestFuzzer into fuzz/corpus/sim_ping_requests/.

An input is one flags byte (bit 0: pings unanswered), then datagrams, each as one sender byte, a
uint16 length and the bytes (see fuzz/zonegram_sim/SimPingRequestFuzzer.cpp). The datagrams are
the ping checker's: the empty Message in a frame, plain and compressed, from several senders."""
from seedforms import frame, le16, message, strings, write_seeds


def datagram(sender, payload):
    return bytes([sender]) + le16(len(payload)) + payload


PING = frame(message(0))
NAMED_PING = frame(message("!Pc9", strings("tag", "x" * 40)), level=6)

SEEDS = {
    "pings": bytes([0]) + datagram(1, PING) + datagram(10, PING) + datagram(1, NAMED_PING),
    "unanswered": bytes([1]) + datagram(1, PING),
    "broken_frames": bytes([0]) + datagram(2, PING[:7]) + datagram(2, PING + PING) + datagram(2, b"")
    + datagram(3, frame(b"\x00" * 12)),
}

if __name__ == "__main__":
    write_seeds("sim_ping_requests", SEEDS)
