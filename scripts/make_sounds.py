#!/usr/bin/env python3
"""Writes the game's small generated sounds (8 kHz, 8-bit mono WAV) under assets/Kavrolin/Sounds."""
import math
import os
import random
import struct
import wave

RATE = 8000
OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "Kavrolin", "Sounds")


def write(name, samples):
    path = os.path.join(OUT, name + ".wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(RATE)
        w.writeframes(bytes(max(0, min(255, int(128 + 127 * s))) for s in samples))


def tone(freq, seconds, volume=0.5):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t * 40) * min(1.0, (seconds - t) * 20)
        # A soft plucked colour: fundamental plus a quiet octave.
        s = math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t)
        out.append(volume * env * s / 1.3 * math.exp(-2.5 * t))
    return out


def music():
    # A short loop of a minor arpeggio; loops without a click because every note ends at rest.
    notes = [220.0, 261.6, 329.6, 293.7, 261.6, 246.9]
    out = []
    for f in notes:
        out += tone(f, 0.12, 0.45)
    return out


def drums():
    random.seed(7)
    out = []
    for beat in range(4):
        n = int(RATE * 0.14)
        for i in range(n):
            t = i / RATE
            body = math.sin(2 * math.pi * (70 - 120 * t) * t) * math.exp(-18 * t)
            rattle = (random.random() * 2 - 1) * 0.25 * math.exp(-40 * t)
            accent = 0.9 if beat % 2 == 0 else 0.55
            out.append(accent * (body + rattle))
    return out


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write("music", music())
    write("drums", drums())
