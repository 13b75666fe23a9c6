#!/usr/bin/env python3
"""Draws the user centre's pictures (run from anywhere; writes self/sprites/).

Row icons as line icons of one stroke (6 px at 72 px), white on transparent so the templates tint
them; the avatar placeholder and the round frame that makes a square avatar look round; and the
two pictures of the safety-highlights and status pages, as plain shapes of our own.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_common_pictures import write_png, coverage  # noqa: E402
from make_home_pictures import icon, seg, arc, circle, disc, rect, SIZE  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "self", "sprites")


def square(x0, y0, x1, y1):
    return [seg(x0, y0, x1, y0), seg(x1, y0, x1, y1), seg(x1, y1, x0, y1), seg(x0, y1, x0, y0)]


ICONS = {
    # Three finder squares and a few modules: the QR card.
    "qr": icon(square(12, 12, 30, 30) + square(42, 12, 60, 30) + square(12, 42, 30, 60),
               [rect(44, 44, 50, 50), rect(54, 54, 60, 60), rect(44, 56, 50, 60), rect(54, 42, 60, 48)]),
    # Shield with a tick: the safety exam.
    "shield": icon([seg(36, 10, 60, 20), seg(60, 20, 56, 42), arc(36, 36, 26, 115, 245),
                    seg(12, 20, 36, 10), seg(12, 20, 16, 42), seg(26, 36, 34, 44), seg(34, 44, 48, 28)]),
    # Globe: the language.
    "globe": icon([circle(36, 36, 24), seg(12, 36, 60, 36), arc(60, 36, 32, 220, 320), arc(12, 36, 32, 40, 140)]),
    # Star: the safety highlights.
    "star": icon([seg(36 + 26 * math.sin(math.radians(a)), 38 - 26 * math.cos(math.radians(a)),
                      36 + 26 * math.sin(math.radians(a + 144)), 38 - 26 * math.cos(math.radians(a + 144)))
                  for a in range(0, 720, 144)]),
    # A pulse line: the status guide.
    "pulse": icon([seg(8, 38, 22, 38), seg(22, 38, 30, 18), seg(30, 18, 40, 56), seg(40, 56, 48, 38),
                   seg(48, 38, 64, 38)]),
    # Question mark in a circle: the FAQ.
    "question": icon([circle(36, 36, 26), arc(36, 28, 9, 270, 150), seg(40, 36, 36, 42)], [disc(36, 50, 3.5)]),
    # Play button on a screen: the teaching videos.
    "teach": icon(square(10, 16, 62, 52) + [seg(24, 62, 48, 62)],
                  [lambda px, py: max(abs(py - 34) * 1.4 + (px - 44), 30 - px)]),
    # Padlock: the password.
    "lock": icon([arc(36, 32, 12, 270, 90), seg(24, 32, 24, 36), seg(48, 32, 48, 36)], [rect(16, 36, 56, 62, 6)]),
    # Pen: renaming.
    "pen": icon([seg(18, 54, 48, 24), seg(48, 24, 54, 30), seg(54, 30, 24, 60), seg(24, 60, 16, 62),
                 seg(16, 62, 18, 54)]),
}


def avatar_placeholder(size=240):
    """A light disc with a person drawn in the secondary text colour."""
    c = size / 2

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        inside = coverage(math.hypot(px - c, py - c) - c + 1)
        head = coverage(math.hypot(px - c, py - size * 0.38) - size * 0.16)
        body = coverage(math.hypot(px - c, py - size * 0.95) - size * 0.36)
        person = max(head, body) * inside
        bg, fg = (0xE3, 0xE6, 0xEC), (0x5B, 0x62, 0x70)
        return tuple(bg[i] + (fg[i] - bg[i]) * person for i in range(3)) + (255 * inside,)
    return pixel


def avatar_frame(size=240):
    """White outside a circle, clear inside: laid over a square avatar in the card's colour."""
    c = size / 2

    def pixel(x, y):
        return (255, 255, 255, 255 * coverage(c - 1 - math.hypot(x + 0.5 - c, y + 0.5 - c)))
    return pixel


def safety_picture(w=720, h=440):
    """The device on its base, its beam to the side, and a crossed-out eye above the beam."""
    dome = disc(200, 300, 120)
    base = rect(60, 300, 340, 360, 16)
    lens = disc(200, 240, 22)

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        device = max(coverage(dome(px, py)) if py <= 308 else 0.0, coverage(base(px, py)))
        device = max(0.0, device - coverage(lens(px, py)) * 0.8)
        beam = coverage(abs(py - (240 - (px - 222) * 0.12)) - 5) if 222 <= px <= 640 else 0.0
        eye = max(coverage(abs(math.hypot(px - 520, (py - 120) * 1.8) - 70) - 5),
                  coverage(math.hypot(px - 520, py - 120) - 20))
        cross = coverage(abs((px - 520) + (py - 120) * 1.0) / math.sqrt(2) - 6) if abs(px - 520) < 80 else 0.0
        blue, red = (0x1F, 0x4F, 0xD1), (0xE5, 0x48, 0x4D)
        if max(beam, eye, cross) > device:
            a = max(beam, eye, cross)
            return red + (255 * a,)
        return blue + (255 * device,)
    return w, h, pixel


def status_picture(w=720, h=440):
    """Three lamps: green for working, orange for standby or low battery, red for a fault."""
    lamps = [(160, (0x2E, 0x9E, 0x5B)), (360, (0xF5, 0xA5, 0x24)), (560, (0xE5, 0x48, 0x4D))]

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        for cx, colour in lamps:
            ring = coverage(abs(math.hypot(px - cx, py - 220) - 96) - 6)
            core = coverage(math.hypot(px - cx, py - 220) - 64)
            a = max(ring, core)
            if a > 0:
                return colour + (255 * a,)
        return (0, 0, 0, 0)
    return w, h, pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, pixel in ICONS.items():
        write_png(os.path.join(OUT, name + ".png"), SIZE, SIZE, pixel)
    write_png(os.path.join(OUT, "avatar.png"), 240, 240, avatar_placeholder())
    write_png(os.path.join(OUT, "avatar_frame.png"), 240, 240, avatar_frame())
    for name, picture in (("safety", safety_picture()), ("status", status_picture())):
        w, h, pixel = picture
        write_png(os.path.join(OUT, name + ".png"), w, h, pixel)


if __name__ == "__main__":
    main()
