#!/usr/bin/env python3
"""Draws the home page's pictures (run from anywhere; writes home/sprites/).

Line icons of one stroke (6 px at 72 px), white on transparent so that the templates tint them,
and the device as a simple shape of our own: a dome on a base.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_common_pictures import write_png, coverage  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "home", "sprites")
SIZE = 72
STROKE = 6.0


def seg_distance(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy or 1)))
    return math.hypot(px - ax - t * vx, py - ay - t * vy)


def arc_distance(px, py, cx, cy, r, start, end):
    """Arc of radius r from angle start to end (degrees, clockwise from the top)."""
    angle = (math.degrees(math.atan2(px - cx, -(py - cy))) + 360) % 360
    s, e = start % 360, end % 360
    inside = (s <= angle <= e) if s <= e else (angle >= s or angle <= e)
    if inside:
        return abs(math.hypot(px - cx, py - cy) - r)
    ends = [(cx + r * math.sin(math.radians(a)), cy - r * math.cos(math.radians(a))) for a in (start, end)]
    return min(math.hypot(px - x, py - y) for x, y in ends)


def icon(strokes, fills=()):
    """strokes: distance functions of a 6 px line; fills: signed distance functions (< 0 inside)."""
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        a = 0.0
        for d in strokes:
            a = max(a, coverage(d(px, py) - STROKE / 2))
        for f in fills:
            a = max(a, coverage(f(px, py)))
        return (255, 255, 255, 255 * a)
    return pixel


def seg(ax, ay, bx, by):
    return lambda px, py: seg_distance(px, py, ax, ay, bx, by)


def arc(cx, cy, r, start, end):
    return lambda px, py: arc_distance(px, py, cx, cy, r, start, end)


def circle(cx, cy, r):
    return lambda px, py: abs(math.hypot(px - cx, py - cy) - r)


def disc(cx, cy, r):
    return lambda px, py: math.hypot(px - cx, py - cy) - r


def rect(x0, y0, x1, y1, radius=0.0):
    def f(px, py):
        cx = min(max(px, x0 + radius), x1 - radius)
        cy = min(max(py, y0 + radius), y1 - radius)
        if x0 + radius <= px <= x1 - radius and y0 + radius <= py <= y1 - radius:
            return -min(px - x0, x1 - px, py - y0, y1 - py)
        return math.hypot(px - cx, py - cy) - radius
    return f


PICTURES = {
    # Bluetooth rune.
    "bluetooth": icon([seg(24, 22, 48, 46), seg(48, 46, 36, 58), seg(36, 58, 36, 14), seg(36, 14, 48, 26),
                       seg(48, 26, 24, 50)]),
    # Three arcs and a dot: the device's own WiFi.
    "wifi": icon([arc(36, 56, 36, 310, 50), arc(36, 56, 22, 310, 50)], [disc(36, 55, 6)]),
    # Magnifier: scanning for the device.
    "search": icon([circle(31, 31, 17), seg(43, 43, 58, 58)]),
    # Padlock, closed and open.
    "locked": icon([arc(36, 32, 12, 270, 90), seg(24, 32, 24, 36), seg(48, 32, 48, 36)],
                   [rect(16, 36, 56, 62, 6)]),
    "unlocked": icon([arc(36, 24, 12, 270, 90), seg(24, 24, 24, 30)], [rect(16, 36, 56, 62, 6)]),
    # Bell for messages, person for the user centre.
    "bell": icon([arc(36, 30, 14, 270, 90), seg(22, 30, 22, 46), seg(50, 30, 50, 46), seg(16, 50, 56, 50)],
                 [disc(36, 58, 5)]),
    "person": icon([circle(36, 24, 11), arc(36, 62, 22, 270, 90)]),
    "chevron_down": icon([seg(24, 30, 36, 42), seg(36, 42, 48, 30)]),
    "chevron_right": icon([seg(30, 22, 42, 36), seg(42, 36, 30, 50)]),
    "chevron_left": icon([seg(42, 22, 30, 36), seg(30, 36, 42, 50)]),
    "warning": icon([seg(36, 12, 62, 58), seg(62, 58, 10, 58), seg(10, 58, 36, 12), seg(36, 28, 36, 42)],
                    [disc(36, 50, 3.5)]),
    "trophy": icon([seg(22, 14, 50, 14), arc(36, 18, 14, 90, 270), seg(36, 46, 36, 56), seg(24, 58, 48, 58)]),
    "video": icon([seg(12, 22, 46, 22), seg(46, 22, 46, 50), seg(46, 50, 12, 50), seg(12, 50, 12, 22),
                   seg(46, 32, 60, 24), seg(60, 24, 60, 48), seg(60, 48, 46, 40)]),
    "settings": icon([circle(36, 36, 9), circle(36, 36, 22)] + [seg(36 + 22 * math.cos(a * math.pi / 3), 36 + 22 * math.sin(a * math.pi / 3), 36 + 29 * math.cos(a * math.pi / 3), 36 + 29 * math.sin(a * math.pi / 3)) for a in range(6)]),
    "plus": icon([seg(36, 16, 36, 56), seg(16, 36, 56, 36)]),
    "dot": icon([], [disc(36, 36, 30)]),
    "ring": icon([circle(36, 36, 27)]),
    # The picker's pin, pick mark and close cross.
    "pin": icon([seg(26, 14, 46, 14), seg(30, 14, 28, 38), seg(42, 14, 44, 38), seg(20, 38, 52, 38),
                 seg(36, 38, 36, 60)]),
    "check": icon([seg(16, 38, 30, 52), seg(30, 52, 56, 22)]),
    "close": icon([seg(20, 20, 52, 52), seg(52, 20, 20, 52)]),
}


def device(width=360, height=300):
    """The device: a dome on a base, with the camera's eye."""
    dome = disc(width / 2, 190, 150)
    base = rect(20, 190, width - 20, 270, 20)
    eye = disc(width / 2, 120, 26)

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        shape = max(coverage(dome(px, py)) if py <= 200 else 0.0, coverage(base(px, py)))
        hole = coverage(eye(px, py))
        ring = coverage(abs(eye(px, py) + 13) - 4)
        return (255, 255, 255, 255 * max(0.0, shape - hole * 0.75 + ring * 0.75 * hole))
    return width, height, pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, pixel in PICTURES.items():
        write_png(os.path.join(OUT, name + ".png"), SIZE, SIZE, pixel)
    w, h, pixel = device()
    write_png(os.path.join(OUT, "device.png"), w, h, pixel)


if __name__ == "__main__":
    main()
