#!/usr/bin/env python3
"""Draws the firmware updater's sheet icon (icons/128.png) and the banner of
its About box (bitmaps/184.png).

The emblem: a rounded indigo tile holding a light circuit chip with pins on
either side and a green arrow pointing up through it (new firmware going
in). The banner is a left-to-right indigo gradient with thin circuit traces
and the emblem at its left end. Shapes are described in unit coordinates and
rendered with 4 x 4 supersampling; only the standard library is used.

    python3 make_art.py            # writes both files beside this folder

The banner's 280 x 39 pixels are the About box's picture control of
187 x 24 dialog units at 96 dots per inch (x * 6 / 4, y * 13 / 8), so the
picture shows at its own size there.
"""

import os
import struct
import zlib

SUBSAMPLES = 4

TILE_TOP = (0x3A, 0x4B, 0xA8)
TILE_BOTTOM = (0x1E, 0x27, 0x66)
CHIP = (0xEE, 0xF1, 0xF7)
CHIP_EDGE = (0x9A, 0xA4, 0xBE)
PIN = (0xC8, 0xCE, 0xDC)
ARROW = (0x2F, 0xB3, 0x5A)
ARROW_EDGE = (0x17, 0x6B, 0x33)
TRACE = (0x6F, 0x80, 0xD6)


def in_round_rect(x, y, box, radius):
    left, top, right, bottom = box
    if not (left <= x <= right and top <= y <= bottom):
        return False
    nx = min(max(x, left + radius), right - radius)
    ny = min(max(y, top + radius), bottom - radius)
    return (x - nx) ** 2 + (y - ny) ** 2 <= radius ** 2


def in_arrow(x, y, grow):
    """An upward arrow: a triangular head over a square shaft, grown by `grow`."""
    head_top, head_base, half_head = 0.22 - grow, 0.50 + grow, 0.22 + grow
    if head_top <= y <= head_base:
        # The head widens linearly from its tip to its base.
        half = half_head * (y - head_top) / (head_base - head_top)
        if abs(x - 0.5) <= half:
            return True
    return 0.48 <= y <= 0.80 + grow and abs(x - 0.5) <= 0.085 + grow


def emblem(x, y):
    """(r, g, b, a) of the emblem at a point of the unit square."""
    if not in_round_rect(x, y, (0.02, 0.02, 0.98, 0.98), 0.16):
        return (0, 0, 0, 0)
    t = (y - 0.02) / 0.96
    colour = tuple(TILE_TOP[k] + (TILE_BOTTOM[k] - TILE_TOP[k]) * t for k in range(3))
    for i in range(4):
        cy = 0.33 + i * 0.12
        if in_round_rect(x, y, (0.15, cy - 0.025, 0.27, cy + 0.025), 0.01) or \
           in_round_rect(x, y, (0.73, cy - 0.025, 0.85, cy + 0.025), 0.01):
            colour = PIN
    if in_round_rect(x, y, (0.24, 0.24, 0.76, 0.76), 0.06):
        colour = CHIP_EDGE
    if in_round_rect(x, y, (0.27, 0.27, 0.73, 0.73), 0.04):
        colour = CHIP
    if in_arrow(x, y, 0.03):
        colour = ARROW_EDGE
    if in_arrow(x, y, 0.0):
        colour = ARROW
    return colour + (255,)


def banner(width, height):
    """A sampler for the banner: gradient, traces, the emblem on the left."""
    side = height  # the emblem fills the banner's height

    def sample(px, py):
        if px < side:
            r, g, b, a = emblem(px / side, py / height)
            if a:
                return (r, g, b, 255)
        t = px / width
        colour = tuple(TILE_BOTTOM[k] + (TILE_TOP[k] - TILE_BOTTOM[k]) * t for k in range(3))
        # Three horizontal traces, each with a via every 40 pixels.
        for i, row in enumerate((0.3, 0.5, 0.7)):
            ty = row * height
            if abs(py - ty) < 0.8 and px > side + 6:
                colour = TRACE
            via_x = side + 20 + i * 13
            while via_x < width:
                if (px - via_x) ** 2 + (py - ty) ** 2 <= 4.0:
                    colour = TRACE
                via_x += 40
        return colour + (255,)

    return sample


def render(width, height, sample):
    """Rows of RGBA bytes; `sample` takes pixel coordinates."""
    n = SUBSAMPLES
    rows = []
    for py in range(height):
        row = bytearray()
        for px in range(width):
            acc = [0.0] * 4
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = sample(px + (sx + 0.5) / n, py + (sy + 0.5) / n)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            if acc[3] == 0:
                row += bytes(4)
                continue
            row += bytes(min(255, round(c / acc[3])) for c in acc[:3])
            row.append(min(255, round(acc[3] / (n * n))))
        rows.append(bytes(row))
    return rows


def encode_png(rows, width, height):
    def chunk(kind, payload):
        crc = zlib.crc32(kind + payload) & 0xFFFFFFFF
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", crc)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = zlib.compress(b"".join(b"\x00" + r for r in rows), 9)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def save(path, width, height, sample):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(encode_png(render(width, height, sample), width, height))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    save(os.path.join(root, "icons", "128.png"), 32, 32, lambda x, y: emblem(x / 32, y / 32))
    save(os.path.join(root, "bitmaps", "184.png"), 280, 39, banner(280, 39))


if __name__ == "__main__":
    main()
