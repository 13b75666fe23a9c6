#!/usr/bin/env python3
"""Makes the sound-effect preview clips of the sound and video panel (run from anywhere; writes
deviceinfo/sounds/): six short synthesised sounds of our own, 16-bit mono WAV at 22,050 Hz, and
the folder's assets.json that packs them as raw assets named after their files."""
import json
import math
import os
import random
import struct
import wave

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "deviceinfo", "sounds")
RATE = 22050
SECONDS = 0.45


def envelope(t):
    """A 10 ms attack and a fade to silence at the end."""
    return min(1.0, t / 0.01) * max(0.0, 1.0 - t / SECONDS) ** 1.5


def sweep(f0, f1):
    """A tone gliding from f0 to f1 Hz; the phase is integrated so the glide has no clicks."""
    state = {"phase": 0.0}

    def sample(t):
        f = f0 + (f1 - f0) * (t / SECONDS)
        state["phase"] += 2 * math.pi * f / RATE
        return math.sin(state["phase"])
    return sample


def arc():
    rng = random.Random(1)
    tone = sweep(1900, 1700)
    return lambda t: 0.5 * tone(t) + 0.5 * (rng.uniform(-1, 1) if int(t * 60) % 2 == 0 else 0.0)


def ion():
    tone = sweep(500, 1500)
    return lambda t: tone(t) * (0.6 + 0.4 * math.sin(2 * math.pi * 30 * t))


def plasma():
    rng = random.Random(2)
    return lambda t: (0.5 * math.sin(2 * math.pi * 110 * t) + 0.25 * math.sin(2 * math.pi * 220 * t) +
                      0.25 * rng.uniform(-1, 1))


def quantum():
    return lambda t: math.sin(2 * math.pi * (880 if int(t * 16) % 2 == 0 else 1320) * t)


CLIPS = {
    "arc": arc(),
    "hardlight": sweep(1200, 400),
    "ion": ion(),
    "plasma": plasma(),
    "quantum": quantum(),
    "sonic": sweep(300, 3000),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    description = {}
    for name, source in CLIPS.items():
        frames = bytearray()
        for i in range(int(RATE * SECONDS)):
            t = i / RATE
            value = max(-1.0, min(1.0, source(t) * envelope(t) * 0.8))
            frames += struct.pack("<h", int(value * 32767))
        with wave.open(os.path.join(OUT, name + ".wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(bytes(frames))
        description[name + ".wav"] = {"type": "text"}
    with open(os.path.join(OUT, "assets.json"), "w", encoding="utf-8") as f:
        json.dump(description, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
