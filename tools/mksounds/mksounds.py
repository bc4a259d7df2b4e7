#!/usr/bin/env python3
"""Synthesises the simulator's sounds.

    tools/mksounds/mksounds.py [output directory]

Writes mono 16-bit PCM WAV files into the given directory (by default data/sound/ of the
source tree). Every sound is built here from sines, pulses and filtered noise; the output is
the same on every run.

  crash.wav      24000 Hz, once   a model hitting the ground: thump, cracking parts, debris
  splash.wav     28000 Hz, once   a model landing in water: slap, rush, rising bubbles
  engine.wav     22050 Hz, loop   two-stroke glow engine, 180 firings per second
  electric.wav   22050 Hz, loop   brushless motor whine, 700 Hz commutation
  propeller.wav  22050 Hz, loop   two-blade propeller buzz, 300 Hz blade passing
  rotor.wav      22050 Hz, loop   helicopter rotor beat, 30 blade passes per second
  wind.wav       22050 Hz, loop   wind rush with slow gusts
  vario.wav      22050 Hz, loop   variometer beep, two per second

Played at a base frequency equal to its rate a sound has the pitch described; the looped ones
follow a part's base frequency up and down. Loops hold whole periods of everything in them, and
their noise is filtered around the loop, so the last sample runs on into the first.
"""

import math
import os
import random
import struct
import sys

TAU = 2 * math.pi


# ---------------------------------------------------------------------------------------------
# Building blocks. Signals are lists of floats; `circular` filters run twice around the loop so
# the filter state at the end is the one at the start.


def noise(rng, n):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def lowpass(x, rate, hz, circular=False):
    a = 1 - math.exp(-TAU * hz / rate)
    y = [0.0] * len(x)
    state = 0.0
    for _ in range(2 if circular else 1):
        for i, v in enumerate(x):
            state += a * (v - state)
            y[i] = state
    return y


def highpass(x, rate, hz, circular=False):
    low = lowpass(x, rate, hz, circular)
    return [v - l for v, l in zip(x, low)]


def bandpass(x, rate, hz, q, circular=False):
    """Two-pole resonator (constant peak gain)."""
    w = TAU * hz / rate
    alpha = math.sin(w) / (2 * q)
    b0, b2 = alpha, -alpha
    a0, a1, a2 = 1 + alpha, -2 * math.cos(w), 1 - alpha
    b0, b2, a1, a2 = b0 / a0, b2 / a0, a1 / a0, a2 / a0
    y = [0.0] * len(x)
    x1 = x2 = y1 = y2 = 0.0
    for _ in range(2 if circular else 1):
        for i, v in enumerate(x):
            out = b0 * v + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1 = x1, v
            y2, y1 = y1, out
            y[i] = out
    return y


def mix(*parts):
    n = max(len(p) for _, p in parts)
    out = [0.0] * n
    for gain, p in parts:
        for i, v in enumerate(p):
            out[i] += gain * v
    return out


def normalise(x, peak):
    top = max(abs(v) for v in x) or 1.0
    return [v * peak / top for v in x]


def fade_out(x, rate, seconds):
    n = int(rate * seconds)
    for i in range(n):
        x[len(x) - n + i] *= 0.5 + 0.5 * math.cos(math.pi * (i + 1) / n)
    return x


def add_event(out, start, samples):
    for i, v in enumerate(samples):
        if start + i < len(out):
            out[start + i] += v


def write_wav(path, rate, x):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, round(v * 32767)))) for v in x)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


# ---------------------------------------------------------------------------------------------
# One-shot sounds.


def crash(rate=24000, seconds=1.1):
    rng = random.Random(11)
    n = int(rate * seconds)
    out = [0.0] * n
    # The body hitting the ground: a falling low thump and a short burst of broadband noise.
    phase = 0.0
    for i in range(n):
        t = i / rate
        phase += TAU * (45 + 75 * math.exp(-t / 0.06)) / rate
        out[i] += 0.55 * min(1.0, t / 0.002) * math.exp(-t / 0.12) * math.sin(phase)
    burst = lowpass(noise(rng, int(rate * 0.3)), rate, 3000)
    add_event(out, 0, [0.8 * v * math.exp(-(i / rate) / 0.04) for i, v in enumerate(burst)])
    # Wood and plastic cracking in the first third of a second.
    for _ in range(7):
        start = int(rate * rng.uniform(0.0, 0.35))
        length = int(rate * 0.08)
        crack = bandpass(noise(rng, length), rate, rng.uniform(1500, 4000), 3)
        gain = rng.uniform(1.0, 1.8)
        add_event(out, start, [gain * v * math.exp(-(i / rate) / 0.012) for i, v in enumerate(crack)])
    # Debris: small parts rattling away, ever fewer and softer.
    for _ in range(30):
        at = rng.uniform(0.05, 0.9)
        hz = rng.uniform(2000, 6000)
        gain = 0.35 * math.exp(-at / 0.3) * rng.uniform(0.4, 1.0)
        length = int(rate * 0.02)
        add_event(out, int(rate * at), [gain * math.exp(-(i / rate) / 0.003) * math.sin(TAU * hz * i / rate)
                                        for i in range(length)])
    return fade_out(normalise(out, 0.89), rate, 0.05)


def splash(rate=28000, seconds=1.4):
    rng = random.Random(23)
    n = int(rate * seconds)
    out = [0.0] * n
    # The slap on the surface, then the rush of water thrown up and falling back.
    slap = highpass(noise(rng, int(rate * 0.2)), rate, 1500)
    add_event(out, 0, [0.9 * v * math.exp(-(i / rate) / 0.025) for i, v in enumerate(slap)])
    rush = bandpass(lowpass(noise(rng, n), rate, 3500), rate, 1100, 0.7)
    add_event(out, 0, [0.9 * v * min(1.0, (i / rate) / 0.01) * math.exp(-(i / rate) / 0.3) for i, v in enumerate(rush)])
    # Bubbles: short sines whose pitch rises as they shrink, most of them early.
    for k in range(60):
        at = 0.02 + 1.1 * rng.random() ** 2
        f0 = rng.uniform(400, 1600) if k < 40 else rng.uniform(1800, 3500)
        tau = rng.uniform(0.015, 0.05)
        gain = rng.uniform(0.1, 0.3) * math.exp(-at / 0.6)
        length = int(rate * tau * 5)
        phase = 0.0
        bubble = []
        for i in range(length):
            t = i / rate
            phase += TAU * f0 * (1 + 3 * t) / rate
            bubble.append(gain * min(1.0, t / 0.001) * math.exp(-t / tau) * math.sin(phase))
        add_event(out, int(rate * at), bubble)
    return fade_out(normalise(out, 0.89), rate, 0.08)


# ---------------------------------------------------------------------------------------------
# Loops: one second (the wind two), every frequency a whole number of hertz.


def engine(rate=22050, fire=180):
    """Two-stroke glow engine: each firing rings the exhaust at about 1.1 kHz over a body of
    firing harmonics; firings differ a little in strength."""
    rng = random.Random(5)
    n = rate
    strength = [rng.uniform(0.85, 1.15) for _ in range(fire)]
    mech = bandpass(noise(rng, n), rate, 4000, 2, circular=True)
    out = []
    for i in range(n):
        cycle = i * fire / rate
        k = int(cycle) % fire
        t = (cycle - int(cycle)) / fire           # seconds since this firing
        ring = math.exp(-t / 0.0012) * math.sin(TAU * 1100 * t) + 0.8 * math.exp(-t / 0.0003)
        body = sum(math.sin(TAU * h * fire * i / rate + h) / h ** 0.8 for h in range(1, 12))
        v = strength[k] * ring + 0.35 * body + 0.25 * math.exp(-t / 0.002) * mech[i]
        out.append(math.tanh(1.3 * v))
    return normalise(out, 0.89)


def electric(rate=22050, commutation=700):
    """Brushless motor: the commutation whine with its sixth harmonic, a faint rumble at the
    shaft rate (a seven pole-pair motor: 100 Hz) and the controller's 8 kHz switching."""
    rng = random.Random(7)
    n = rate
    air = highpass(lowpass(noise(rng, n), rate, 6000, circular=True), rate, 2000, circular=True)
    shaft = commutation // 7
    out = []
    for i in range(n):
        t = i / rate
        whine = (math.sin(TAU * commutation * t) + 0.35 * math.sin(TAU * 2 * commutation * t + 0.5)
                 + 0.2 * math.sin(TAU * 3 * commutation * t + 1.0) + 0.25 * math.sin(TAU * 6 * commutation * t + 2.0))
        wobble = 1 + 0.1 * math.sin(TAU * shaft * t)
        out.append(wobble * whine + 0.15 * math.sin(TAU * shaft * t) + 0.06 * math.sin(TAU * 8000 * t) + 0.3 * air[i])
    return normalise(out, 0.7)


def propeller(rate=22050, blades=300):
    """Two-blade propeller: a buzz of blade-passing harmonics and air noise chopped by the
    blades."""
    rng = random.Random(3)
    n = rate
    air = lowpass(lowpass(noise(rng, n), rate, 2500, circular=True), rate, 2500, circular=True)
    top = int(rate / 2 / blades) - 1
    out = []
    for i in range(n):
        t = i / rate
        buzz = sum(math.sin(TAU * h * blades * t) / h for h in range(1, min(top, 16) + 1))
        chop = (0.5 + 0.5 * math.cos(TAU * blades * t)) ** 3
        out.append(0.5 * buzz + 2.5 * chop * air[i])
    return normalise(out, 0.8)


def rotor(rate=22050, passes=30):
    """Helicopter: every blade pass a low whop of filtered noise and a thump, a tail rotor buzz
    at five times the blade passing, and gear whine."""
    rng = random.Random(9)
    n = rate
    air = lowpass(lowpass(noise(rng, n), rate, 700, circular=True), rate, 700, circular=True)
    hiss = highpass(noise(rng, n), rate, 3000, circular=True)
    tail = 5 * passes
    out = []
    for i in range(n):
        t = i / rate
        s = (i * passes / rate) % 1.0 / passes          # seconds since the last blade pass
        env = min(1.0, s / 0.003) * math.exp(-s / 0.012)
        thump = env * math.sin(TAU * 70 * s)
        whop = (0.3 + 2.7 * env) * air[i]
        buzz = sum(math.sin(TAU * h * tail * t + h) / h for h in range(1, 9))
        out.append(1.2 * thump + 3.0 * whop + 0.12 * buzz + 0.08 * math.sin(TAU * 1200 * t) + 0.04 * hiss[i])
    return normalise(out, 0.89)


def wind(rate=22050, seconds=2):
    """Wind rush: low noise with a hollow band around 400 Hz, in gusts."""
    rng = random.Random(13)
    n = rate * seconds
    white = noise(rng, n)
    low = lowpass(lowpass(white, rate, 500, circular=True), rate, 500, circular=True)
    band = bandpass(white, rate, 400, 1.5, circular=True)
    hiss = lowpass(highpass(white, rate, 1500, circular=True), rate, 4000, circular=True)
    out = []
    for i in range(n):
        t = i / rate
        gust = 1 + 0.35 * math.sin(TAU * 0.5 * t) + 0.2 * math.sin(TAU * 1.5 * t + 1)
        out.append(gust * (3 * low[i] + 0.8 * band[i] + 0.15 * gust * hiss[i]))
    return normalise(out, 0.6)


def vario(rate=22050, hz=1000):
    """Variometer: a 0.2 s beep with soft edges, then 0.3 s of silence."""
    n = rate // 2
    beep = int(rate * 0.2)
    edge = int(rate * 0.005)
    out = []
    for i in range(n):
        if i >= beep:
            out.append(0.0)
            continue
        g = min(1.0, i / edge, (beep - i) / edge)
        g = 0.5 - 0.5 * math.cos(math.pi * g)
        out.append(g * (math.sin(TAU * hz * i / rate) + 0.2 * math.sin(TAU * 2 * hz * i / rate)))
    return normalise(out, 0.5)


SOUNDS = [
    ("crash.wav", 24000, crash),
    ("splash.wav", 28000, splash),
    ("engine.wav", 22050, engine),
    ("electric.wav", 22050, electric),
    ("propeller.wav", 22050, propeller),
    ("rotor.wav", 22050, rotor),
    ("wind.wav", 22050, wind),
    ("vario.wav", 22050, vario),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data", "sound")
    os.makedirs(out, exist_ok=True)
    for name, rate, make in SOUNDS:
        write_wav(os.path.join(out, name), rate, make(rate))
        print(name, file=sys.stderr)


if __name__ == "__main__":
    main()
