#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_EndpointTextFuzzer into fuzz/corpus/endpoint_texts/.

An input is one byte of default port, then the text of an address or an endpoint (see
fuzz/zorbel/EndpointTextFuzzer.cpp): the texts of the address and endpoint tests, those read and
those refused."""
import os

TEXTS = [
    "[fe80::1@4]:9999", "192.168.1.5:80", "fe80::1", "[::1]", "[::1]x:80", "[::1]:x", "10.0.0.1:0",
    "1.2.3.4:65535", "1.2.3.4:65537", "[::1]:-5", "[::1]:5x", "[::1]:0x10", "::1@-1", "::1@lo",
    "fe80::1@--3", "::ffff:10.0.0.1", "10.0.0.1@7", "1.2.3.", "::1@4294967295", "ff12::bead:cede:deed:feed",
]

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "endpoint_texts")
    os.makedirs(folder, exist_ok=True)
    for i, text in enumerate(TEXTS):
        with open(os.path.join(folder, "text_%02d" % i), "wb") as f:
            f.write(bytes([7]) + text.encode())
