#!/usr/bin/env python3
"""Harmonies and doubles of the voice tools add-on (stand-in).

Writes one copy of the lead per voice code, in the order asked, each at the lead's length:
a harmony follows the sung pitch every 10 ms and steps along the key's scale from the sung
note (a 3rd is two scale steps, a 4th three, a 5th four, a 6th five, an octave 12 semitones);
with the scale "chromatic" the intervals are fixed. The doubles dblL and dblR sit a few cents
and milliseconds apart from the lead, more so with --looseness, which also lets harmonies lag
a little. Answers {"files": [{"voice", "label", "path"}]}.
"""

import argparse
import os
import sys

import blas_threads  # noqa: F401 - before numpy loads

import numpy as np
from scipy import ndimage

import voice_signal as vs

# code: (label, scale steps, fixed semitones)
HARMONIES = {
    "3up": ("3rd above", 2, 4),
    "5up": ("5th above", 4, 7),
    "6up": ("6th above", 5, 9),
    "8up": ("Octave above", None, 12),
    "3down": ("3rd below", -2, -3),
    "4down": ("4th below", -3, -5),
    "8down": ("Octave below", None, -12),
}
# code: (label, side)
DOUBLES = {"dblL": ("Double left", -1), "dblR": ("Double right", 1)}


def scale_intervals(midi, voiced, key, scale, steps):
    """Semitones from each sung note to the note `steps` scale steps away, held through the
    unvoiced frames."""
    if not voiced.any():
        return np.zeros(len(midi))
    degrees = vs.scale_steps(scale)
    sung = vs.nearest_in_scale(np.round(np.where(voiced, midi, 60.0)), key, scale)
    octave, within = np.divmod(sung - key, 12)
    index = np.array([degrees.index(int(w)) for w in within]) + steps
    target = key + 12 * (octave + index // len(degrees)) + np.array(degrees)[index % len(degrees)]
    intervals = np.where(voiced, target - sung, np.nan)
    known = np.flatnonzero(voiced)
    nearest = known[np.clip(np.searchsorted(known, np.arange(len(midi))), 0, len(known) - 1)]
    held = np.where(voiced, intervals, intervals[nearest])
    return ndimage.median_filter(held, size=7, mode="nearest")


def delayed(channels, samples):
    if samples <= 0:
        return channels
    out = np.zeros_like(channels)
    out[:, samples:] = channels[:, :channels.shape[1] - samples]
    return out


def free_path(folder, base):
    path = os.path.join(folder, f"{base}.wav")
    n = 2
    while os.path.exists(path):
        path = os.path.join(folder, f"{base} {n}.wav")
        n += 1
    return path


def voice_copy(code, channels, rate, midi, voiced, args):
    loose = args.looseness / 100.0
    length = channels.shape[1]
    if code in DOUBLES:
        side = DOUBLES[code][1]
        cents = side * (3.0 + 9.0 * loose)
        lag_ms = (6.0 + 18.0 * loose) * (1.4 if side > 0 else 1.0)
        shifted = vs.shift_pitch(channels, rate, vs.ratio_of(cents / 100.0))
        return delayed(shifted, int(round(rate * lag_ms / 1000.0)))
    _, steps, fixed = HARMONIES[code]
    if args.scale == "chromatic" or steps is None:
        ratios = vs.ratio_of(fixed)
    else:
        moves = scale_intervals(midi, voiced, args.key % 12, args.scale, steps)
        ratios = vs.ratio_of(vs.frame_values_per_sample(moves, length, rate))
    shifted = vs.shift_pitch(channels, rate, ratios)
    return delayed(shifted, int(round(rate * 0.02 * loose)))


def harmonise(args):
    codes = [code for code in args.voices.split(",") if code]
    if not codes:
        raise vs.ToolError("no voices were asked for")
    unknown = [code for code in codes if code not in HARMONIES and code not in DOUBLES]
    if unknown:
        raise vs.ToolError(f"unknown voice {unknown[0]}")
    vs.progress(0)
    channels, rate = vs.read_wav(args.input)
    pitch = vs.track_pitch(vs.mono(channels), rate)
    voiced = pitch > 0
    midi = np.where(voiced, vs.midi_of(np.where(voiced, pitch, 1.0)), 0.0)
    vs.progress(0.1)
    os.makedirs(args.outdir, exist_ok=True)
    files = []
    for number, code in enumerate(codes):
        label = (DOUBLES.get(code) or HARMONIES[code])[0]
        path = free_path(args.outdir, f"{args.name} - {label}")
        vs.write_wav(path, voice_copy(code, channels, rate, midi, voiced, args), rate)
        files.append({"voice": code, "label": label, "path": path})
        vs.progress(0.1 + 0.9 * (number + 1) / len(codes))
    vs.done({"files": files})


def main():
    parser = argparse.ArgumentParser(description="Sing harmonies under a lead (stand-in).")
    parser.add_argument("--input", required=True)
    parser.add_argument("--outdir", required=True)
    parser.add_argument("--name", default="vocal")
    parser.add_argument("--key", type=int, default=0)
    parser.add_argument("--scale", default="major")
    parser.add_argument("--voices", default="3up")
    parser.add_argument("--looseness", type=float, default=50.0)
    return vs.run(lambda: harmonise(parser.parse_args()))


if __name__ == "__main__":
    sys.exit(main())
