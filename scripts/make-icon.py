#!/usr/bin/env python3
"""Draws the program icon, res/tavwriter.png (256 x 256, RGBA), the raster form of the
desktop icon packaging/tavwriter.svg: the window shows it without an SVG reader.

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


def near_segment(x, y, x0, y0, x1, y1, half):
    """Within half a stroke width of a horizontal or vertical segment with round caps."""
    cx = min(max(x, min(x0, x1)), max(x0, x1))
    cy = min(max(y, min(y0, y1)), max(y0, y1))
    return (x - cx) ** 2 + (y - cy) ** 2 <= half ** 2


def colour_at(x, y):
    """The colour of a point in icon coordinates (0..256), or None outside the icon.

    The same drawing as packaging/tavwriter.svg (its 64-unit grid times 4).
    """
    if not inside_round_rect(x, y, 8, 8, 248, 248, 40):
        return None
    t = (y - 8) / 240
    colour = (int(0x1D + (0x0D - 0x1D) * t), int(0x3F + (0x24 - 0x3F) * t),
              int(0x7A + (0x50 - 0x7A) * t))
    light, body, white = (0x9F, 0xC3, 0xFF), (0x0A, 0x1A, 0x38), (0xFF, 0xFF, 0xFF)
    for py in (88, 128, 168):  # three pins on each side
        if near_segment(x, y, 40, py, 72, py, 6) or near_segment(x, y, 184, py, 216, py, 6):
            colour = light
    if inside_round_rect(x, y, 67, 51, 189, 205, 17):  # the outline, then the body in it
        colour = light
    if inside_round_rect(x, y, 77, 61, 179, 195, 7):
        colour = body
    if (x - 96) ** 2 + (y - 80) ** 2 <= 8 ** 2:  # pin-1 mark
        colour = light
    if near_segment(x, y, 100, 112, 156, 112, 8) or near_segment(x, y, 128, 112, 128, 168, 8):
        colour = white
    return colour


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
