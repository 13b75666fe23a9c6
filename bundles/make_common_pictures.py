#!/usr/bin/env python3
"""Draws the overlay pictures of the "common" bundle (run from anywhere; writes common/sprites/).

Plain shapes in white on transparent, tinted by the templates: a rounded panel and button for
9-slicing, a busy spinner, and the eight frames of the progress ring.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "common", "sprites")


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), y counted from the top."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(max(0, min(255, int(round(c)))) for c in pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def coverage(distance):
    """Anti-aliased edge: 1 inside, 0 outside, over one pixel."""
    return max(0.0, min(1.0, 0.5 - distance))


def rounded(size, radius):
    def pixel(x, y):
        cx = min(max(x + 0.5, radius), size - radius)
        cy = min(max(y + 0.5, radius), size - radius)
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) - radius
        return (255, 255, 255, 255 * coverage(d))
    return pixel


def ring(size, inner, outer, alpha_at):
    """A ring whose opacity at an angle (degrees clockwise from the top) is alpha_at(angle)."""
    c = size / 2

    def pixel(x, y):
        dx, dy = x + 0.5 - c, y + 0.5 - c
        r = math.hypot(dx, dy)
        edge = coverage(max(inner - r, r - outer))
        angle = (math.degrees(math.atan2(dx, -dy)) + 360) % 360
        return (255, 255, 255, 255 * edge * alpha_at(angle))
    return pixel


def spinner_alpha(angle):
    # Twelve spokes fading behind the leading one.
    spoke = int(angle // 30)
    within = angle - spoke * 30
    return (0.25 + 0.75 * spoke / 11) if 4 <= within <= 26 else 0.0


def progress_alpha(frame):
    lead = frame * 45

    def alpha(angle):
        behind = (lead - angle) % 360
        return 1.0 if behind < 90 else 0.3
    return alpha


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "panel.png"), 64, 64, rounded(64, 24))
    write_png(os.path.join(OUT, "button.png"), 48, 48, rounded(48, 16))
    write_png(os.path.join(OUT, "loading.png"), 128, 128, ring(128, 34, 60, spinner_alpha))
    for frame in range(8):
        write_png(os.path.join(OUT, f"progress_{frame}.png"), 128, 128, ring(128, 44, 60, progress_alpha(frame)))


if __name__ == "__main__":
    main()
