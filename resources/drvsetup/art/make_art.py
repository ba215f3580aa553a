#!/usr/bin/env python3
"""Draws the installer's icon (icons/128.png): a printer body in slate grey
with a white sheet coming out of its top, a green arrow pointing down into it
(something being installed) and a row of ink dots on its front.

Shapes are described on a unit square and rendered with 4 x 4 supersampling.
Only the standard library is used.

    python3 make_art.py            # writes ../icons/128.png
"""

import os
import struct
import zlib

SIZE = 32
SUBSAMPLES = 4

BODY = (0x4A, 0x55, 0x63)
BODY_EDGE = (0x2B, 0x32, 0x3B)
SHEET = (0xFA, 0xFA, 0xF7)
SLOT = (0x1C, 0x20, 0x26)
ARROW = (0x2E, 0x9D, 0x4F)
DOTS = [(0x00, 0xAE, 0xEF), (0xEC, 0x00, 0x8C), (0xFF, 0xE6, 0x00), (0x20, 0x20, 0x20)]


def rounded(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def shade(x, y):
    """The colour at a point of the unit square, or None (transparent)."""
    # The arrow above everything: a shaft and a head pointing down.
    if 0.44 <= x <= 0.56 and 0.02 <= y <= 0.22:
        return ARROW
    if 0.22 <= y <= 0.36 and abs(x - 0.5) <= (0.36 - y) * 1.2:
        return ARROW
    # The sheet standing out of the printer's top.
    if 0.26 <= x <= 0.74 and 0.30 <= y <= 0.52:
        return SHEET
    if rounded(x, y, 0.06, 0.44, 0.94, 0.90, 0.08):
        if not rounded(x, y, 0.08, 0.46, 0.92, 0.88, 0.07):
            return BODY_EDGE
        if 0.20 <= x <= 0.80 and 0.52 <= y <= 0.56:
            return SLOT
        for i, colour in enumerate(DOTS):
            cx = 0.30 + i * 0.13
            if (x - cx) ** 2 + (y - 0.74) ** 2 <= 0.045 ** 2:
                return colour
        return BODY
    return None


def render(size):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    x = (px + (sx + 0.5) / SUBSAMPLES) / size
                    y = (py + (sy + 0.5) / SUBSAMPLES) / size
                    c = shade(x, y)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            n = SUBSAMPLES * SUBSAMPLES
            if a:
                row += bytes((r // a, g // a, b // a, 255 * a // n))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "icons", "128.png")
    with open(out, "wb") as f:
        f.write(png(render(SIZE), SIZE))


if __name__ == "__main__":
    main()
