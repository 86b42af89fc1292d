#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_SimDiscoveryQueryFuzzer into fuzz/corpus/sim_discovery_queries/.

An input is one flags byte (bit 0: discovery answers off, bit 1: lookup answers off, bit 2: lookups
answered under a wrong tag), then datagrams, each as one sender byte, a uint16 length and the bytes
(see fuzz/zonegram_sim/SimDiscoveryQueryFuzzer.cpp). The datagrams are the plug-in's: the module
ping and the lookup by name, one bare flattened Message each."""
from seedforms import int32s, int64s, le16, message, strings, write_seeds


def datagram(sender, payload):
    return bytes([sender]) + le16(len(payload)) + payload


PING = message("!Pc9", int32s("dtype", 1))
LOOKUP = message("!Pc9", int64s("tag", 0x123456789ABCDEF), strings("systemname", "Stage"))
OTHER_LOOKUP = message("!Pc9", int64s("tag", 5), strings("systemname", "Balcony"))

SEEDS = {
    "module_pings": bytes([0]) + datagram(1, PING) + datagram(9, PING),
    "lookups": bytes([0]) + datagram(2, LOOKUP) + datagram(3, OTHER_LOOKUP),
    "wrong_tag": bytes([4]) + datagram(2, LOOKUP) + datagram(2, PING),
    "switched_off": bytes([3]) + datagram(1, PING) + datagram(1, LOOKUP),
    "refused": bytes([0]) + datagram(1, b"\x00\x01") + datagram(1, PING + bytes(4096)) + datagram(1, message("!Pr5")),
}

if __name__ == "__main__":
    write_seeds("sim_discovery_queries", SEEDS)
