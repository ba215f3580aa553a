#!/usr/bin/env python3
"""Draws the maintenance program's sheet icon (icons/166.png) and the picture
of its About box (bitmaps/204.png).

The emblem: a rounded teal tile, a light printer body with a dark paper slot
and a row of cyan, magenta, yellow and black dots on its front, and an orange
spanner laid across it (the printer being looked after). Shapes are described
on a unit square and rendered with 4 x 4 supersampling, so one description
serves every size. Only the standard library is used.

    python3 make_art.py            # writes both files beside this folder
"""

import math
import os
import struct
import zlib

SUBSAMPLES = 4

TILE_TOP = (0x1F, 0x7A, 0x80)
TILE_BOTTOM = (0x10, 0x45, 0x4C)
BODY = (0xF2, 0xF4, 0xF6)
BODY_SHADE = (0xC9, 0xD1, 0xD8)
SLOT = (0x26, 0x2C, 0x33)
SPANNER = (0xF0, 0x8A, 0x24)
SPANNER_EDGE = (0x9A, 0x4E, 0x0C)
INKS = [(0x00, 0x9F, 0xE3), (0xE5, 0x00, 0x7E), (0xF7, 0xD1, 0x00), (0x23, 0x23, 0x23)]

# The spanner: a bar from the lower left to the upper right with an open jaw
# at its upper end.
SPANNER_FROM = (0.24, 0.80)
SPANNER_TO = (0.70, 0.34)
SPANNER_HALF_WIDTH = 0.055
JAW_RADIUS = 0.135
JAW_OPENING = 0.060


def inside_rounded_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def inside_circle(x, y, centre, radius):
    return (x - centre[0]) ** 2 + (y - centre[1]) ** 2 <= radius * radius


def distance_to_segment(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(1.0, max(0.0, t))
    px, py = ax + t * dx, ay + t * dy
    return math.hypot(x - px, y - py)


def spanner_coverage(x, y, grow):
    """Whether the point lies on the spanner, its outline grown by `grow`."""
    on_bar = distance_to_segment(x, y, SPANNER_FROM, SPANNER_TO) <= SPANNER_HALF_WIDTH + grow
    on_ring = inside_circle(x, y, SPANNER_TO, JAW_RADIUS + grow)
    on_tail = inside_circle(x, y, SPANNER_FROM, SPANNER_HALF_WIDTH * 1.6 + grow)
    if not (on_bar or on_ring or on_tail):
        return False
    # The jaw opens along the bar's direction, away from the handle.
    ux = SPANNER_TO[0] - SPANNER_FROM[0]
    uy = SPANNER_TO[1] - SPANNER_FROM[1]
    length = math.hypot(ux, uy)
    ux, uy = ux / length, uy / length
    rx, ry = x - SPANNER_TO[0], y - SPANNER_TO[1]
    along = rx * ux + ry * uy
    across = abs(-rx * uy + ry * ux)
    if along > -0.02 and across < JAW_OPENING - grow:
        return False
    return True


def emblem_sample(x, y):
    """The colour (r, g, b, a) of the emblem at a point of the unit square."""
    if not inside_rounded_rect(x, y, 0.02, 0.02, 0.98, 0.98, 0.18):
        return (0, 0, 0, 0)
    t = (y - 0.02) / 0.96
    colour = [TILE_TOP[k] + (TILE_BOTTOM[k] - TILE_TOP[k]) * t for k in range(3)] + [255.0]

    def over(layer):
        for k in range(3):
            colour[k] = layer[k]

    # The printer: a lid a shade darker above the body.
    if inside_rounded_rect(x, y, 0.16, 0.26, 0.84, 0.40, 0.04):
        over(BODY_SHADE)
    if inside_rounded_rect(x, y, 0.12, 0.36, 0.88, 0.74, 0.06):
        over(BODY)
    if inside_rounded_rect(x, y, 0.24, 0.43, 0.76, 0.48, 0.02):
        over(SLOT)
    # The ink dots sit right of the spanner's handle.
    spacing = 0.075
    first = 0.55
    for i, ink in enumerate(INKS):
        if inside_circle(x, y, (first + i * spacing, 0.64), 0.030):
            over(ink)
    if spanner_coverage(x, y, 0.022):
        over(SPANNER_EDGE)
    if spanner_coverage(x, y, 0.0):
        over(SPANNER)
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
    write(os.path.join(root, "icons", "166.png"), 32)
    write(os.path.join(root, "bitmaps", "204.png"), 48)


if __name__ == "__main__":
    main()
