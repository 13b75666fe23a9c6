#!/usr/bin/env python3
"""Draws the pictures of the building blocks and shared widgets of the "common" bundle (run from
anywhere; writes common/sprites/blocks/).

Line icons of one stroke (6 px at 72 px, round ends) in white on transparent, tinted by the
templates; rounded plates and outlines for 9-slicing; the switch and weekday pictures in the
colours of the style table, since their two states differ by more than a tint.
"""
import math
import os

from make_common_pictures import coverage, write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "common", "sprites", "blocks")

PRIMARY = (0x1F, 0x4F, 0xD1)
DIVIDER = (0xE3, 0xE6, 0xEC)
WHITE = (0xFF, 0xFF, 0xFF)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def icon(size, shapes, stroke=6.0):
    """Shapes on a 72-unit grid: ("line", [(x, y), ...]) polylines and ("circle", cx, cy, r)."""
    scale = size / 72.0

    def pixel(x, y):
        px, py = (x + 0.5) / scale, (y + 0.5) / scale
        d = float("inf")
        for shape in shapes:
            if shape[0] == "line":
                points = shape[1]
                if len(points) == 1:
                    points = points * 2
                for (ax, ay), (bx, by) in zip(points, points[1:]):
                    d = min(d, segment_distance(px, py, ax, ay, bx, by))
            else:
                _, cx, cy, r = shape
                d = min(d, abs(math.hypot(px - cx, py - cy) - r))
        return (255, 255, 255, 255 * coverage((d - stroke / 2) * scale))
    return pixel


def rounded_box_distance(px, py, w, h, radius):
    cx = min(max(px, radius), w - radius)
    cy = min(max(py, radius), h - radius)
    return math.hypot(px - cx, py - cy) - radius


def plate(w, h, radius, color=WHITE):
    def pixel(x, y):
        d = rounded_box_distance(x + 0.5, y + 0.5, w, h, radius)
        return color + (255 * coverage(d),)
    return pixel


def outline(w, h, radius, width, color=WHITE):
    def pixel(x, y):
        d = rounded_box_distance(x + 0.5, y + 0.5, w, h, radius)
        return color + (255 * coverage(max(d, -d - width)),)
    return pixel


def top_plate(w, h, radius):
    """Rounded at the top only: the bottom sheet."""
    def pixel(x, y):
        d = rounded_box_distance(x + 0.5, y + 0.5, w, h + radius, radius)
        return WHITE + (255 * coverage(d),)
    return pixel


def blend(under, over):
    """Porter-Duff over, colours as (r, g, b, a) with a in 0..255."""
    a_over, a_under = over[3] / 255.0, under[3] / 255.0
    a = a_over + a_under * (1 - a_over)
    if a == 0:
        return (0, 0, 0, 0)
    rgb = tuple((over[i] * a_over + under[i] * a_under * (1 - a_over)) / a for i in range(3))
    return rgb + (a * 255,)


def switch(on):
    w, h = 144, 88
    track_w, track_h = 136, 80
    ox, oy = (w - track_w) / 2, (h - track_h) / 2
    knob_r = 32
    knob_x = ox + track_w - track_h / 2 if on else ox + track_h / 2
    track = PRIMARY if on else DIVIDER

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        d_track = rounded_box_distance(px - ox, py - oy, track_w, track_h, track_h / 2)
        color = track + (255 * coverage(d_track),)
        d_knob = math.hypot(px - knob_x, py - h / 2) - knob_r
        return blend(color, WHITE + (255 * coverage(d_knob),))
    return w, h, pixel


def weekday(on):
    size = 120
    c, r = size / 2, size / 2 - 4

    def pixel(x, y):
        d = math.hypot(x + 0.5 - c, y + 0.5 - c) - r
        if on:
            fill = PRIMARY + (46 * coverage(d),)
            ring = PRIMARY + (255 * coverage(max(d, -d - 4)),)
            return blend(fill, ring)
        return DIVIDER + (255 * coverage(max(d, -d - 3)),)
    return size, size, pixel


ICONS = {
    "icon_back": [("line", [(44, 14), (22, 36), (44, 58)])],
    "icon_chevron": [("line", [(28, 14), (50, 36), (28, 58)])],
    "icon_check": [("line", [(14, 38), (29, 53), (58, 22)])],
    "icon_close": [("line", [(18, 18), (54, 54)]), ("line", [(54, 18), (18, 54)])],
    "icon_search": [("circle", 31, 31, 18), ("line", [(45, 45), (59, 59)])],
    "icon_empty": [("line", [(10, 40), (19, 16), (53, 16), (62, 40)]),
                   ("line", [(10, 40), (10, 58), (62, 58), (62, 40)]),
                   ("line", [(10, 40), (25, 40), (29, 47), (43, 47), (47, 40), (62, 40)])],
    "icon_error": [("circle", 36, 36, 27), ("line", [(36, 22), (36, 40)]), ("line", [(36, 50)])],
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, shapes in ICONS.items():
        write_png(os.path.join(OUT, name + ".png"), 72, 72, icon(72, shapes))
    for name in ("icon_empty", "icon_error"):
        write_png(os.path.join(OUT, name + "_large.png"), 192, 192, icon(192, ICONS[name]))
    write_png(os.path.join(OUT, "plate_card.png"), 64, 64, plate(64, 64, 24))
    write_png(os.path.join(OUT, "plate_sheet.png"), 80, 80, plate(80, 80, 32))
    write_png(os.path.join(OUT, "plate_sheet_top.png"), 80, 48, top_plate(80, 48, 32))
    write_png(os.path.join(OUT, "outline_button.png"), 48, 48, outline(48, 48, 16, 3))
    write_png(os.path.join(OUT, "outline_card.png"), 64, 64, outline(64, 64, 24, 1))
    write_png(os.path.join(OUT, "pill.png"), 56, 56, plate(56, 56, 24))
    write_png(os.path.join(OUT, "dot.png"), 24, 24, plate(24, 24, 12))
    write_png(os.path.join(OUT, "sheet_handle.png"), 96, 12, plate(96, 12, 6))
    for on in (False, True):
        w, h, pixel = switch(on)
        write_png(os.path.join(OUT, "switch_on.png" if on else "switch_off.png"), w, h, pixel)
        w, h, pixel = weekday(on)
        write_png(os.path.join(OUT, "weekday_on.png" if on else "weekday_off.png"), w, h, pixel)


if __name__ == "__main__":
    main()
