#!/usr/bin/env python3
"""Draws res/Ready 165x60.bmp, the neutral result picture (nothing run yet for what is set up
now), in the style of the PASS, FAIL and BUSY pictures: a slate-grey gradient, a light rounded
frame and white capitals.

Needs nothing but Python 3.  The picture is committed; run this only to change it.
"""
import os
import struct

WIDTH, HEIGHT = 165, 60
SUB = 4  # samples per pixel side
TOP, BOTTOM = (0x8a, 0x97, 0xa8), (0x4e, 0x5a, 0x6b)

# Capitals on a 5 x 7 grid.
GLYPHS = {
    "R": ["1111.", "1...1", "1...1", "1111.", "1.1..", "1..1.", "1...1"],
    "E": ["11111", "1....", "1....", "1111.", "1....", "1....", "11111"],
    "A": [".111.", "1...1", "1...1", "11111", "1...1", "1...1", "1...1"],
    "D": ["1111.", "1...1", "1...1", "1...1", "1...1", "1...1", "1111."],
    "Y": ["1...1", "1...1", ".1.1.", "..1..", "..1..", "..1..", "..1.."],
}
TEXT = "READY"
CELL = 4.2  # pixels per grid cell
GAP = 1.6  # grid cells between letters


def inside_round_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def in_text(x, y):
    width = (len(TEXT) * 5 + (len(TEXT) - 1) * GAP) * CELL
    left = (WIDTH - width) / 2
    top = (HEIGHT - 7 * CELL) / 2
    gx = (x - left) / CELL
    gy = (y - top) / CELL
    if gy < 0 or gy >= 7 or gx < 0:
        return False
    for letter in TEXT:
        if gx < 5:
            return GLYPHS[letter][int(gy)][int(gx)] == "1"
        gx -= 5 + GAP
        if gx < 0:
            return False
    return False


def on_frame(x, y):
    outer = inside_round_rect(x, y, 2, 2, 162, 57, 9)
    inner = inside_round_rect(x, y, 4, 4, 160, 55, 7)
    return outer and not inner


def colour(px, py):
    total = [0.0, 0.0, 0.0]
    for sy in range(SUB):
        for sx in range(SUB):
            x = px + (sx + 0.5) / SUB
            y = py + (sy + 0.5) / SUB
            t = y / HEIGHT
            c = [TOP[i] + (BOTTOM[i] - TOP[i]) * t for i in range(3)]
            if in_text(x, y):
                c = [255, 255, 255]
            elif on_frame(x, y):
                c = [c[i] * 0.45 + 255 * 0.55 for i in range(3)]
            for i in range(3):
                total[i] += c[i]
    return [int(round(v / (SUB * SUB))) for v in total]


def main():
    row = (WIDTH * 3 + 3) & ~3
    pixels = bytearray()
    for py in range(HEIGHT - 1, -1, -1):  # bottom row first
        line = bytearray()
        for px in range(WIDTH):
            r, g, b = colour(px, py)
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        pixels += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "Ready 165x60.bmp")
    with open(out, "wb") as f:
        f.write(header + info + pixels)


if __name__ == "__main__":
    main()
