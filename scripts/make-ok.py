#!/usr/bin/env python3
"""Draws res/iwter_Ok.bmp, the picture of the dialogs' OK buttons: a white check mark on a
green tile, the size and layout of res/iwter_Close.bmp (which stays the picture of Close).

Needs nothing but Python 3.  The picture is committed; run this only to change it.
"""
import math
import os
import struct

SIZE = 24
SUB = 4  # samples per pixel side
TILE = (0x2E, 0x8B, 0x57)
MARK = (0xFF, 0xFF, 0xFF)
# The check mark: two strokes through these points, in pixels.
POINTS = [(6.0, 12.5), (10.2, 16.8), (18.0, 7.5)]
WIDTH = 2.6  # stroke width in pixels


def distance_to_segment(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def on_mark(x, y):
    return any(
        distance_to_segment(x, y, POINTS[i], POINTS[i + 1]) <= WIDTH / 2
        for i in range(len(POINTS) - 1)
    )


def colour(px, py):
    hits = 0
    for sy in range(SUB):
        for sx in range(SUB):
            if on_mark(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB):
                hits += 1
    share = hits / (SUB * SUB)
    return [int(round(TILE[i] + (MARK[i] - TILE[i]) * share)) for i in range(3)]


def main():
    row = (SIZE * 3 + 3) & ~3
    pixels = bytearray()
    for py in range(SIZE - 1, -1, -1):  # bottom row first
        line = bytearray()
        for px in range(SIZE):
            r, g, b = colour(px, py)
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        pixels += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "iwter_Ok.bmp")
    with open(out, "wb") as f:
        f.write(header + info + pixels)


if __name__ == "__main__":
    main()
