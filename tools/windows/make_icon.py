#!/usr/bin/env python3
"""Draws the program's Windows icon (the same mark as host/desktop/app.varnel.desktop.svg) at the
sizes Windows asks for and writes them as one .ico of PNG images. Standard library only.

    make_icon.py OUT.ico
"""
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 256)

# The mark on its 128-unit canvas, drawn in this order.
GREEN = (0x1F, 0x5F, 0x4A)
PAPER = (0xFB, 0xF8, 0xF1)
COIN = (0xC8, 0x84, 0x2F)
V_MARK = [(34, 34), (52, 34), (64, 76), (76, 34), (94, 34), (72, 96), (56, 96)]


def in_rounded_square(x, y):
    left, top, size, r = 8, 8, 112, 26
    if not (left <= x <= left + size and top <= y <= top + size):
        return False
    cx = min(max(x, left + r), left + size - r)
    cy = min(max(y, top + r), top + size - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_polygon(x, y, points):
    inside = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def colour_at(x, y):
    """The colour at a point of the canvas, or None where it is transparent."""
    d2 = (x - 92) ** 2 + (y - 92) ** 2
    if 5.5 ** 2 <= d2 <= 7.5 ** 2:
        return PAPER
    if d2 <= 11 ** 2:
        return COIN
    if in_polygon(x, y, V_MARK):
        return PAPER
    if in_rounded_square(x, y):
        return GREEN
    return None


def draw(size):
    samples = 4 if size <= 64 else 3
    rows = []
    for py in range(size):
        row = bytearray([0])  # PNG filter: none
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * 128 / size
                    y = (py + (sy + 0.5) / samples) * 128 / size
                    c = colour_at(x, y)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = samples * samples
            row += bytes((r // a, g // a, b // a, 255 * a // n)) if a else bytes(4)
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    images = [draw(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        side = 0 if size == 256 else size  # 0 stands for 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(sys.argv[1], "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
