#!/usr/bin/env python3
"""Draws the line icons of the add-device page (run from anywhere; writes connect/sprites/):
white on transparent, one stroke of 6 px at 72 px, tinted by the templates."""
import os

from make_block_pictures import icon, outline
from make_common_pictures import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "connect", "sprites")

ICONS = {
    # A QR code: three finder squares and a few modules.
    "qr": [("line", [(10, 10), (30, 10), (30, 30), (10, 30), (10, 10)]),
           ("line", [(42, 10), (62, 10), (62, 30), (42, 30), (42, 10)]),
           ("line", [(10, 42), (30, 42), (30, 62), (10, 62), (10, 42)]),
           ("line", [(44, 44), (44, 48)]), ("line", [(58, 44), (58, 62)]), ("line", [(44, 60), (50, 60)])],
    # WiFi: three arcs drawn as polylines and a dot.
    "wifi": [("line", [(8, 30), (20, 20), (36, 15), (52, 20), (64, 30)]),
             ("line", [(18, 40), (27, 33), (36, 30), (45, 33), (54, 40)]),
             ("line", [(28, 50), (36, 46), (44, 50)]), ("circle", 36, 60, 2)],
    # A fingerprint: nested open loops.
    "fingerprint": [("line", [(20, 60), (16, 44), (18, 28), (28, 16), (44, 16), (54, 28), (56, 44)]),
                    ("line", [(28, 62), (26, 44), (30, 32), (36, 28), (42, 32), (46, 44), (46, 56)]),
                    ("line", [(36, 40), (37, 64)])],
    "check": [("line", [(14, 38), (30, 53), (58, 22)])],
    # The device: a dome on a base, as the home page draws it.
    "device": [("line", [(14, 46), (18, 30), (28, 20), (36, 18), (44, 20), (54, 30), (58, 46)]),
               ("line", [(10, 46), (62, 46), (62, 56), (10, 56), (10, 46)]), ("circle", 36, 34, 5)],
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, shapes in ICONS.items():
        write_png(os.path.join(OUT, name + ".png"), 72, 72, icon(72, shapes))
        write_png(os.path.join(OUT, name + "_large.png"), 192, 192, icon(192, shapes))
    # The framing square of the scanner.
    write_png(os.path.join(OUT, "scan_frame.png"), 96, 96, outline(96, 96, 24, 6))


if __name__ == "__main__":
    main()
