#!/usr/bin/env python3
"""Draws the schedule rows' mode icons (run from anywhere; writes home/sprites/mode_*.png): line
icons of one stroke, white on transparent so that the rows tint them by the task's state."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_common_pictures import write_png  # noqa: E402
from make_home_pictures import OUT, SIZE, arc, circle, icon, seg  # noqa: E402

C = SIZE / 2

ICONS = {
    # A pause sign in a ring: the device waits.
    "mode_standby": icon([circle(C, C, 28), seg(28, 24, 28, 48), seg(44, 24, 44, 48)]),
    # A radar fan: the device watches.
    "mode_scan": icon([arc(C, 60, 44, -60, 60), arc(C, 60, 26, -60, 60), seg(C, 60, C, 58),
                       seg(C, 60, C - 38 * math.sin(math.radians(60)), 60 - 38 * math.cos(math.radians(60)))]),
    # A crosshair: the device eliminates.
    "mode_sterilize": icon([circle(C, C, 22), seg(C, 4, C, 22), seg(C, 50, C, 68), seg(4, C, 22, C),
                            seg(50, C, 68, C)], [lambda px, py: math.hypot(px - C, py - C) - 5]),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, pixel in ICONS.items():
        write_png(os.path.join(OUT, name + ".png"), SIZE, SIZE, pixel)


if __name__ == "__main__":
    main()
