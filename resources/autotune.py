#!/usr/bin/env python3
"""Auto-tune of the voice tools add-on (stand-in).

Finds the sung pitch every 10 ms and pulls each voiced frame to the nearest note of the key's
scale (any semitone for "chromatic"): --speed is the glide in milliseconds toward a new note
(0 snaps at once), --smooth (0 to 100) averages the pitch line over up to 0.2 s first so that
vibrato and wobble give way to a steady note. --polish then levels the phrases and softens
harsh "s" sounds. The output has the input's length; unvoiced parts pass unchanged.
"""

import argparse
import math
import sys

import blas_threads  # noqa: F401 - before numpy loads

import numpy as np

import polish
import voice_signal as vs

SMOOTH_FRAMES_AT_FULL = 20


def voiced_average(midi, voiced, frames):
    """The pitch averaged over `frames` frames inside each voiced run."""
    averaged = np.where(voiced, midi, 0.0)
    if frames <= 1:
        return averaged
    for first, end in vs.runs(voiced):
        run = midi[first:end]
        edge = frames // 2
        kernel = np.ones(frames) / frames
        averaged[first:end] = np.convolve(np.pad(run, edge, mode="edge"), kernel,
                                          mode="same")[edge:edge + len(run)]
    return averaged


def corrections(pitch, key, scale, speed_ms, smooth):
    """Semitones to move every frame by."""
    voiced = pitch > 0
    midi = np.where(voiced, vs.midi_of(np.where(voiced, pitch, 1.0)), 0.0)
    averaged = voiced_average(midi, voiced, int(round(smooth / 100.0 * SMOOTH_FRAMES_AT_FULL)))
    target = vs.nearest_in_scale(averaged, key, scale)
    goal = target + (1.0 - smooth / 100.0) * (midi - averaged)
    wanted = np.where(voiced, goal - midi, 0.0)
    follow = 1.0 if speed_ms <= 0 else 1.0 - math.exp(-vs.FRAME_SECONDS * 1000.0 / speed_ms)
    applied = np.zeros_like(wanted)
    held = 0.0
    for frame, correction in enumerate(wanted):
        held = held + follow * (correction - held) if voiced[frame] else 0.0
        applied[frame] = held
    return applied


def tune(args):
    vs.progress(0)
    channels, rate = vs.read_wav(args.input)
    vs.progress(0.1)
    pitch = vs.track_pitch(vs.mono(channels), rate)
    vs.progress(0.3)
    moves = corrections(pitch, args.key % 12, args.scale, args.speed, args.smooth)
    ratios = vs.ratio_of(vs.frame_values_per_sample(moves, channels.shape[1], rate))
    tuned = vs.shift_pitch(channels, rate, ratios)
    vs.progress(0.8)
    if args.polish:
        tuned = polish.deess(polish.level(tuned, rate), rate)
    vs.write_wav(args.out, tuned, rate)
    vs.progress(1)


def main():
    parser = argparse.ArgumentParser(description="Tune a vocal to a key (stand-in).")
    parser.add_argument("--input", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--key", type=int, default=0)
    parser.add_argument("--scale", default="chromatic")
    parser.add_argument("--speed", type=float, default=40.0)
    parser.add_argument("--smooth", type=float, default=0.0)
    parser.add_argument("--polish", action="store_true")
    args = parser.parse_args()
    return vs.run(lambda: tune(args))


if __name__ == "__main__":
    sys.exit(main())
