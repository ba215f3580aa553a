#!/usr/bin/env python3
"""Draws the viewer's icon (icons/100.png) and About logo (bitmaps/105.png).

The emblem: a rounded blue tile, a light platen, a white shirt on it and a
row of cyan, magenta, yellow and black dots across the chest. Shapes are
described on a unit square and rendered with 4 x 4 supersampling, so one
description serves every size. Only the standard library is used.

    python3 make_art.py            # writes both files beside this folder
"""

import os
import struct
import zlib

SUBSAMPLES = 4

TILE_TOP = (0x2F, 0x5F, 0x8F)
TILE_BOTTOM = (0x1A, 0x36, 0x58)
PLATEN = (0xFF, 0xFF, 0xFF, 0x30)
SHIRT = (0xFF, 0xFF, 0xFF, 0xFF)
SHIRT_SHADE = (0xD5, 0xDC, 0xE4, 0xFF)
INKS = [(0x00, 0x9F, 0xE3), (0xE5, 0x00, 0x7E), (0xF7, 0xD1, 0x00), (0x23, 0x23, 0x23)]

SHIRT_OUTLINE = [
    (0.42, 0.22), (0.29, 0.27), (0.14, 0.40), (0.22, 0.50), (0.31, 0.44),
    (0.31, 0.82), (0.69, 0.82), (0.69, 0.44), (0.78, 0.50), (0.86, 0.40),
    (0.71, 0.27), (0.58, 0.22),
]
NECK_CENTRE = (0.50, 0.205)
NECK_RADIUS = 0.085


def inside_rounded_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def inside_polygon(x, y, points):
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def inside_circle(x, y, centre, radius):
    return (x - centre[0]) ** 2 + (y - centre[1]) ** 2 <= radius * radius


def emblem_sample(x, y):
    """The colour (r, g, b, a) of the emblem at a point of the unit square."""
    if not inside_rounded_rect(x, y, 0.02, 0.02, 0.98, 0.98, 0.18):
        return (0, 0, 0, 0)
    t = (y - 0.02) / 0.96
    colour = [TILE_TOP[k] + (TILE_BOTTOM[k] - TILE_TOP[k]) * t for k in range(3)] + [255.0]

    def over(layer):
        a = layer[3] / 255.0
        for k in range(3):
            colour[k] = colour[k] * (1.0 - a) + layer[k] * a

    if inside_rounded_rect(x, y, 0.20, 0.13, 0.80, 0.90, 0.05):
        over(PLATEN)
    if inside_polygon(x, y, SHIRT_OUTLINE) and not inside_circle(x, y, NECK_CENTRE, NECK_RADIUS):
        # The sleeves sit a shade darker than the body.
        over(SHIRT_SHADE if (x < 0.31 or x > 0.69) else SHIRT)
    spacing = 0.075
    first = 0.5 - 1.5 * spacing
    for i, ink in enumerate(INKS):
        if inside_circle(x, y, (first + i * spacing, 0.56), 0.032):
            over(ink + (255,))
    return tuple(colour)


def render(size):
    """Rows of RGBA bytes, premultiplied while averaging, straight on output."""
    rows = []
    n = SUBSAMPLES
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = emblem_sample((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    w = a / 255.0
                    acc[0] += r * w
                    acc[1] += g * w
                    acc[2] += b * w
                    acc[3] += a
            alpha = acc[3] / (n * n)
            if alpha <= 0.0:
                row += bytes(4)
                continue
            scale = 255.0 / alpha / (n * n)
            row += bytes(min(255, int(round(c * scale))) for c in acc[:3])
            row.append(min(255, int(round(alpha))))
        rows.append(bytes(row))
    return rows


def png_bytes(rows, size):
    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    raw = b"".join(b"\x00" + row for row in rows)  # filter 0 on every row
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def write(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(png_bytes(render(size), size))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    write(os.path.join(root, "icons", "100.png"), 48)
    write(os.path.join(root, "bitmaps", "105.png"), 48)


if __name__ == "__main__":
    main()
