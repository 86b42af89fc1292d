#!/usr/bin/env python3
"""Writes the editor's two placeholder logos (source/gui/resources/*.png): a light frame with its two
diagonals on a transparent ground, the plain "an image goes here" mark, at the sizes the discovery
page lays out. They stand in until the real artwork is supplied; run again only to change them.

    python3 scripts/make_placeholder_logos.py
"""
import os
import struct
import zlib

LOGOS = {"logoOrvane.png": (1000, 570), "logoAvid.png": (1024, 338)}
INK = (0x99, 0xA1, 0xB0, 0xFF)
LINE = 6  # pixels


def pixels(width, height):
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            on_frame = x < LINE or y < LINE or x >= width - LINE or y >= height - LINE
            # distance from the two diagonals, measured along x
            d1 = abs(x - y * (width - 1) / (height - 1))
            d2 = abs(x - (width - 1 - y * (width - 1) / (height - 1)))
            slope = (width - 1) / (height - 1)
            on_diagonal = min(d1, d2) <= LINE * 0.5 * (1 + slope * slope) ** 0.5
            row += bytes(INK) if (on_frame or on_diagonal) else bytes(4)
        rows.append(bytes(row))
    return rows


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "source", "gui", "resources")
    os.makedirs(folder, exist_ok=True)
    for name, (width, height) in LOGOS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(width, height, pixels(width, height)))


if __name__ == "__main__":
    main()
