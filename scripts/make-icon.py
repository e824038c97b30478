#!/usr/bin/env python3
"""Draws the program icon, res/tavwriter.png (256 x 256, RGBA): a chip on the logo's blue.

Needs nothing but Python 3.  The picture is committed; run this only to change it.
"""
import os
import struct
import zlib

SIZE = 256
SUB = 4  # samples per pixel side


def inside_round_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    """The colour of a point in icon coordinates (0..256), or None outside the icon."""
    if not inside_round_rect(x, y, 8, 8, 248, 248, 40):
        return None
    t = (y - 8) / 240
    background = (int(0x1D + (0x0D - 0x1D) * t), int(0x3F + (0x24 - 0x3F) * t),
                  int(0x7A + (0x50 - 0x7A) * t))
    light, pin, ink = (0xE9, 0xED, 0xF3), (0x9F, 0xC3, 0xFF), (0x1D, 0x3F, 0x7A)
    # The chip body with its notch and pin-1 mark.
    if inside_round_rect(x, y, 76, 44, 180, 212, 10):
        if (x - 128) ** 2 + (y - 44) ** 2 <= 16 ** 2:
            return background
        if (x - 98) ** 2 + (y - 74) ** 2 <= 9 ** 2:
            return ink
        return light
    # Four pins on each side.
    for k in range(4):
        top = 62 + 40 * k
        if top <= y <= top + 16 and (40 <= x <= 76 or 180 <= x <= 216):
            return pin
    return background


def main():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter: none
        for px in range(SIZE):
            r = g = b = a = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    c = colour_at(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            if a:
                row += bytes([r // a, g // a, b // a, 255 * a // (SUB * SUB)])
            else:
                row += bytes(4)
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "tavwriter.png")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
