"""The separator's filters, run block by block: each keeps its state from one block to the next,
so a song split in blocks gives what it would give in one piece.

The vocals are the centre's band from 250 Hz to 4 kHz; with four stems the rest splits into the
bass below 150 Hz, the drums above 5 kHz and the other stem between; with six the other stem
gives up a guitar band (200 Hz to 1.5 kHz) and then a piano band (1.5 to 4 kHz). Every band is
taken out of what it came from, so the stems add back up to the song sample by sample.
"""

import math

import numpy as np
from scipy import signal

POLES = 2


class LowPass:
    """Cascaded one-pole low-pass filters (y += a × (x − y) each) along the last axis."""

    def __init__(self, cutoff, rate, shape):
        a = 1.0 - math.exp(-2.0 * math.pi * cutoff / rate)
        self._sections = np.array([[a, 0.0, 0.0, 1.0, a - 1.0, 0.0]] * POLES)
        self._state = np.zeros((POLES, *shape, 2))

    def __call__(self, block):
        out, self._state = signal.sosfilt(self._sections, block, axis=-1, zi=self._state)
        return out


class Band:
    """What lies between two cutoffs: the high part above `low`, then low-passed at `high`."""

    def __init__(self, low, high, rate, shape):
        self._below = LowPass(low, rate, shape)
        self._above = LowPass(high, rate, shape)

    def __call__(self, block):
        return self._above(block - self._below(block))


class Splitter:
    """`split(block)` gives each stem's part of a block (channels, frames) of the song."""

    def __init__(self, names, channels, rate):
        both = (channels,)
        self._names = names
        self._vocals = Band(250.0, 4000.0, rate, ())
        self._bass = LowPass(150.0, rate, both)
        self._not_drums = LowPass(5000.0, rate, both)
        self._six = "guitar" in names
        if self._six:
            self._guitar = Band(200.0, 1500.0, rate, both)
            self._piano = Band(1500.0, 4000.0, rate, both)

    def split(self, block):
        vocals = np.broadcast_to(self._vocals(block.mean(axis=0)), block.shape)
        rest = block - vocals
        if self._names == ["vocals", "instrumental"]:
            return {"vocals": vocals, "instrumental": rest}
        stems = {"vocals": vocals, "bass": self._bass(rest)}
        rest = rest - stems["bass"]
        other = self._not_drums(rest)
        stems["drums"] = rest - other
        if self._six:
            stems["guitar"] = self._guitar(other)
            other = other - stems["guitar"]
            stems["piano"] = self._piano(other)
            other = other - stems["piano"]
        stems["other"] = other
        return stems
