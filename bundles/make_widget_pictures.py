#!/usr/bin/env python3
"""Draws the pictures of the shared media widgets into common/sprites/ (run from anywhere).

White shapes on transparent, tinted by the templates: the heat map's half-disc with its range
rings, a soft kill marker, the scan sector's disc, a round handle, and play and pause icons
(one stroke width, 6 px at 72 px).
"""
import math
import os

from make_common_pictures import OUT, coverage, write_png


def half_disc(width, height):
    """The upper half of a disc whose centre is the bottom middle, with rings at 1/3 and 2/3."""
    cx, radius = width / 2, height - 1

    def pixel(x, y):
        dx, dy = x + 0.5 - cx, height - (y + 0.5)
        r = math.hypot(dx, dy)
        inside = coverage(r - radius)
        ring = max(coverage(abs(r - radius * k / 3) - 1.5) for k in (1, 2))
        # The disc itself faint, its rings and rim stronger.
        rim = coverage(abs(r - radius) - 2)
        alpha = max(0.35 * inside, ring * inside, rim)
        return (255, 255, 255, 255 * alpha)
    return pixel


def soft_dot(size):
    c = size / 2

    def pixel(x, y):
        r = math.hypot(x + 0.5 - c, y + 0.5 - c) / c
        return (255, 255, 255, 255 * max(0.0, 1 - r) ** 1.5)
    return pixel


def disc(size):
    c = size / 2

    def pixel(x, y):
        return (255, 255, 255, 255 * coverage(math.hypot(x + 0.5 - c, y + 0.5 - c) - c + 1))
    return pixel


def play_icon(size):
    # A triangle pointing right, drawn as a 6 px outline.
    a, b, c = (size * 0.32, size * 0.22), (size * 0.32, size * 0.78), (size * 0.78, size * 0.5)

    def segment(px, py, p, q):
        vx, vy = q[0] - p[0], q[1] - p[1]
        t = max(0.0, min(1.0, ((px - p[0]) * vx + (py - p[1]) * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - p[0] - t * vx, py - p[1] - t * vy)

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        d = min(segment(px, py, a, b), segment(px, py, b, c), segment(px, py, c, a))
        return (255, 255, 255, 255 * coverage(d - 3))
    return pixel


def pause_icon(size):
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        d = min(abs(px - size * 0.38), abs(px - size * 0.62))
        inside_y = size * 0.24 <= py <= size * 0.76
        return (255, 255, 255, 255 * coverage(d - 3) if inside_y else 0)
    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "halfdisc.png"), 400, 200, half_disc(400, 200))
    write_png(os.path.join(OUT, "heatpoint.png"), 48, 48, soft_dot(48))
    write_png(os.path.join(OUT, "disc.png"), 256, 256, disc(256))
    write_png(os.path.join(OUT, "handle.png"), 64, 64, disc(64))
    write_png(os.path.join(OUT, "play.png"), 72, 72, play_icon(72))
    write_png(os.path.join(OUT, "pause.png"), 72, 72, pause_icon(72))


if __name__ == "__main__":
    main()
