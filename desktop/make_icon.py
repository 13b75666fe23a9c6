#!/usr/bin/env python3
"""Draws the app icon: the device's half-circle watch field over a rounded tile, with the laser's
red point on a mosquito. Writes a square PNG of the size asked for.

usage: make_icon.py OUT.png [SIZE]
"""
import math
import struct
import sys
import zlib


def write_png(path, size, pixel):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            rows.extend(bytes(max(0, min(255, int(round(c)))) for c in pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def cover(distance):
    """1 inside, 0 outside, anti-aliased over one pixel."""
    return max(0.0, min(1.0, 0.5 - distance))


def over(base, colour, alpha):
    return tuple(b + (c - b) * alpha for b, c in zip(base, colour))


def icon(size):
    s = size / 256.0
    radius = 48 * s
    centre = (128 * s, 176 * s)  # the device, at the bottom of the field
    teal, dark = (22, 122, 120), (14, 70, 78)
    white, red = (245, 248, 248), (232, 52, 48)

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        # Rounded tile.
        qx = max(abs(px - 128 * s) - (128 * s - radius - 8 * s), 0.0)
        qy = max(abs(py - 128 * s) - (128 * s - radius - 8 * s), 0.0)
        tile = cover(math.hypot(qx, qy) - radius)
        if tile <= 0:
            return (0, 0, 0, 0)
        t = py / size
        colour = tuple(a + (b - a) * t for a, b in zip(teal, dark))
        dx, dy = px - centre[0], py - centre[1]
        r = math.hypot(dx, dy)
        upper = dy <= 0
        # The watch field: a faint half-disc with two rings.
        if upper:
            colour = over(colour, white, 0.12 * cover(r - 96 * s))
            for ring in (56 * s, 96 * s):
                colour = over(colour, white, 0.8 * cover(abs(r - ring) - 3 * s))
        # The device.
        colour = over(colour, white, cover(r - 14 * s))
        # The beam to the mosquito and the mosquito itself.
        target = (176 * s, 98 * s)
        bx, by = target[0] - centre[0], target[1] - centre[1]
        length = math.hypot(bx, by)
        along = (dx * bx + dy * by) / length
        if 0 <= along <= length:
            across = abs(dx * by - dy * bx) / length
            colour = over(colour, red, 0.9 * cover(across - 2.5 * s))
        colour = over(colour, (30, 30, 34), cover(math.hypot(px - target[0], (py - target[1]) * 1.6) - 9 * s))
        for side in (-1, 1):
            wx, wy = target[0] + side * 11 * s, target[1] - 7 * s
            colour = over(colour, white, 0.85 * cover(math.hypot((px - wx) * 1.5, py - wy) - 8 * s))
        colour = over(colour, red, cover(math.hypot(px - target[0], py - target[1]) - 5 * s))
        return colour + (255 * tile,)

    return pixel


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip().splitlines()[-1])
    size = int(sys.argv[2]) if len(sys.argv) == 3 else 256
    write_png(sys.argv[1], size, icon(size))


if __name__ == "__main__":
    main()
