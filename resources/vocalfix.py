#!/usr/bin/env python3
"""Vocal clean-up of the voice tools add-on (stand-in).

Works on 10 ms frames of a voice on its own: the phrases are the sung frames (with 50 ms
around them for consonants), everything else lies between phrases.
- --denoise light|medium|strong turns what lies between phrases down by 10, 20 or 35 dB;
- --room light|strong shortens the room's decay in the 0.3 s after each phrase;
- --breaths N lowers breaths (unsung noise between phrases, 0.1 to 1 s long, clearly above
  the noise floor and well below the voice) by N dB;
- --plosives softens "p" and "b" pops (bursts of at most 150 ms whose energy lies mostly
  below 150 Hz) by filtering out their low end;
- --clicks repairs mouth clicks (spikes of at most 2 ms far above the waveform's local
  curvature) by bridging them.
Reports true counts: {"denoise", "room", "breaths_lowered", "plosives_fixed", "clicks_fixed"}.
"""

import argparse
import sys

import blas_threads  # noqa: F401 - before numpy loads

import numpy as np
from scipy import ndimage, signal

import voice_signal as vs

DENOISE_DB = {"off": 0.0, "light": 10.0, "medium": 20.0, "strong": 35.0}
ROOM_DB = {"off": 0.0, "light": 6.0, "strong": 12.0}
PHRASE_MARGIN = 5  # frames around sung frames that still belong to the phrase
TAIL_FRAMES = 30
BREATH_FRAMES = (10, 100)
POP_FRAMES = 15
POP_CUTOFF_HZ = 150.0
CLICK_LONGEST_SECONDS = 0.002
CLICK_RATIO = 10.0


def smoothed_gain(gain_db, frames, length, rate):
    kernel = np.ones(frames) / frames
    gain_db = np.convolve(np.pad(gain_db, frames, mode="edge"), kernel, mode="same")[frames:-frames]
    return 10.0 ** (vs.frame_values_per_sample(gain_db, length, rate) / 20.0)


def find_breaths(levels, phrases, voiced, floor, voice_level):
    candidate = ~phrases & ~voiced & (levels > floor + 10.0) & (levels < voice_level - 10.0)
    return [(a, b) for a, b in vs.runs(candidate) if BREATH_FRAMES[0] <= b - a <= BREATH_FRAMES[1]]


def gap_gains(levels, phrases, breaths, args):
    """dB per frame for the noise between phrases, the breaths and the room's tails."""
    gain = np.where(phrases, 0.0, -DENOISE_DB[args.denoise])
    for a, b in breaths:
        gain[a:b] = -float(args.breaths)
    room = ROOM_DB[args.room]
    if room:
        for _, end in vs.runs(phrases):
            tail = np.arange(min(TAIL_FRAMES, len(gain) - end))
            gain[end:end + len(tail)] = np.minimum(gain[end:end + len(tail)],
                                                   -room * np.minimum(1.0, (tail + 1) / 10.0))
    return gain


def soften_pops(channels, rate, levels, floor):
    low_pass = signal.butter(4, POP_CUTOFF_HZ, btype="lowpass", fs=rate, output="sos")
    low = vs.zero_phase(low_pass, channels)
    low_levels = vs.frame_levels(vs.mono(low), rate)
    bursts = ndimage.binary_closing((low_levels > levels - 3.0) & (low_levels > floor + 20.0),
                                    np.ones(3))
    pops = [(a, b) for a, b in vs.runs(bursts) if b - a <= POP_FRAMES]
    margin = vs.frame_start(1, rate)
    for a, b in pops:
        start = max(0, vs.frame_start(a, rate) - margin)
        end = min(channels.shape[1], vs.frame_start(b, rate) + margin)
        blend = np.minimum(1.0, np.minimum(np.arange(end - start) + 1,
                                           np.arange(end - start, 0, -1)) / margin)
        channels[:, start:end] -= low[:, start:end] * blend
    return len(pops)


def repair_clicks(channels, rate):
    guide = vs.mono(channels)
    curvature = np.abs(np.diff(guide, 2, prepend=guide[0], append=guide[-1]))
    local = ndimage.uniform_filter1d(curvature, int(rate * 0.02), mode="nearest")
    spikes = curvature > np.maximum(CLICK_RATIO * local, 0.005)
    joined = ndimage.binary_closing(spikes, np.ones(int(rate * 0.0005) + 1))
    longest = int(rate * CLICK_LONGEST_SECONDS)
    clicks = [(a, b) for a, b in vs.runs(joined | spikes) if b - a <= longest]
    for a, b in clicks:
        left, right = max(0, a - 2), min(channels.shape[1] - 1, b + 1)
        span = np.arange(left, right + 1)
        for c in range(channels.shape[0]):
            channels[c, left:right + 1] = np.interp(span, [left, right],
                                                    [channels[c, left], channels[c, right]])
    return len(clicks)


def clean(args):
    vs.progress(0)
    channels, rate = vs.read_wav(args.input)
    vs.progress(0.1)
    clicks = repair_clicks(channels, rate) if args.clicks else 0
    guide = vs.mono(channels)
    levels = vs.frame_levels(guide, rate)
    voiced = vs.track_pitch(guide, rate)[:len(levels)] > 0
    phrases = ndimage.binary_dilation(voiced, np.ones(2 * PHRASE_MARGIN + 1)) if voiced.any() \
        else np.zeros_like(voiced)
    floor = np.percentile(levels, 10)
    voice_level = np.percentile(levels[phrases], 90) if phrases.any() else levels.max()
    vs.progress(0.4)
    pops = soften_pops(channels, rate, levels, floor) if args.plosives else 0
    # Breaths left alone (0 dB) are spared by the noise reduction too.
    breaths = find_breaths(levels, phrases, voiced, floor, voice_level)
    gains = gap_gains(levels, phrases, breaths, args)
    channels *= smoothed_gain(gains, 3, channels.shape[1], rate)
    vs.progress(0.9)
    vs.write_wav(args.out, channels, rate)
    vs.progress(1)
    vs.done({
        "denoise": args.denoise if DENOISE_DB[args.denoise] else "",
        "room": bool(ROOM_DB[args.room]) and bool(phrases.any()),
        "breaths_lowered": len(breaths) if args.breaths > 0 else 0,
        "plosives_fixed": pops,
        "clicks_fixed": clicks,
    })


def main():
    parser = argparse.ArgumentParser(description="Clean up a vocal (stand-in).")
    parser.add_argument("--input", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--denoise", choices=list(DENOISE_DB), default="off")
    parser.add_argument("--room", choices=list(ROOM_DB), default="off")
    parser.add_argument("--breaths", type=float, default=0.0)
    parser.add_argument("--plosives", action="store_true")
    parser.add_argument("--clicks", action="store_true")
    return vs.run(lambda: clean(parser.parse_args()))


if __name__ == "__main__":
    sys.exit(main())
