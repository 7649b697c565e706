"""Polishing a vocal: a leveller that evens out phrases and a de-esser for harsh "s" sounds."""

import numpy as np
from scipy import signal

import voice_signal as vs

LEVEL_RANGE_DB = 6.0
DEESS_DB = 8.0


def smoothed(values, frames):
    if frames <= 1:
        return values
    kernel = np.ones(frames) / frames
    edge = frames // 2
    return np.convolve(np.pad(values, edge, mode="edge"), kernel, mode="same")[edge:edge + len(values)]


def level(channels, rate):
    """Quiet phrases up and loud ones down toward the median level, by at most 6 dB, with
    0.1 s moves; the pauses between phrases keep their level."""
    levels = smoothed(vs.frame_levels(vs.mono(channels), rate), 5)
    active = levels > levels.max() - 40.0
    if active.sum() < 4:
        return channels
    target = np.median(levels[active])
    gain_db = np.where(active, np.clip(target - levels, -LEVEL_RANGE_DB, LEVEL_RANGE_DB), 0.0)
    gain_db = smoothed(gain_db, 10)
    gain = 10.0 ** (vs.frame_values_per_sample(gain_db, channels.shape[1], rate) / 20.0)
    return channels * gain


def deess(channels, rate):
    """Turns the band above 5 kHz down by up to 8 dB in frames where it dominates the voice."""
    if rate <= 12000:
        return channels
    high_pass = signal.butter(4, 5000.0, btype="highpass", fs=rate, output="sos")
    high = vs.zero_phase(high_pass, channels)
    whole = vs.frame_levels(vs.mono(channels), rate)
    top = vs.frame_levels(vs.mono(high), rate)
    harsh = (top > whole - 3.0) & (whole > whole.max() - 40.0)
    cut = smoothed(np.where(harsh, -DEESS_DB, 0.0), 3)
    gain = 10.0 ** (vs.frame_values_per_sample(cut, channels.shape[1], rate) / 20.0)
    return channels - high + high * gain
