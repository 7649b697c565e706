"""What the voice tools share: WAV files, the host's line protocol, a YIN pitch tracker on 10 ms
frames and a pitch shifter that keeps the length.

Needs numpy and scipy (Debian's python3-numpy and python3-scipy in the voice environment).
"""

import math

import numpy as np
from scipy import fft, signal

import wav_blocks
from tool_lines import ToolError, done, progress, run, say  # noqa: F401 - shared by the tools

FRAME_SECONDS = 0.01


def read_wav(path):
    """The channels as a float array (channels, frames), and the sample rate."""
    with wav_blocks.WavInput(path) as wav:
        if wav.frames == 0:
            raise ToolError("the audio is empty")
        return wav.read_all(), wav.rate


def write_wav(path, channels, rate):
    """32-bit float WAV, written beside the target and then renamed, so it appears whole."""
    wav_blocks.write_wav(path, np.asarray(channels, dtype=np.float64), rate)


def mono(channels):
    return channels.mean(axis=0)


def frame_hop(rate):
    return rate * FRAME_SECONDS


def frame_count(sample_count, rate):
    return int(math.ceil(sample_count / frame_hop(rate)))


def frame_start(frame, rate):
    return int(round(frame * frame_hop(rate)))


def midi_of(frequency):
    return 69.0 + 12.0 * np.log2(frequency / 440.0)


def ratio_of(semitones):
    return np.power(2.0, np.asarray(semitones, dtype=np.float64) / 12.0)


def track_pitch(samples, rate, first=0, last=None, threshold=0.15, silence_db=-50.0):
    """The fundamental in Hz of every 10 ms frame from `first` to `last` (0 where nothing is
    sung): YIN's cumulative mean normalised difference, its first dip under the threshold, and
    a parabola through the raw difference around it."""
    total = frame_count(len(samples), rate)
    last = total if last is None else min(last, total)
    pitch = np.zeros(total)
    if last <= first:
        return pitch
    if rate > 32000:  # a voice's fundamental needs no more: half the rate, half the work
        samples = signal.resample_poly(samples, 1, 2)
        rate = rate / 2
    span = 1 << int(math.ceil(math.log2(rate * 0.025)))  # the integration window
    shortest = max(2, int(rate / 1600.0))
    longest = min(span - 2, int(rate / 50.0))
    padded = np.concatenate([np.zeros(span), samples, np.zeros(3 * span)])
    lags = np.arange(span)
    size = 2 * span  # a frame plus its lag stays inside the segment: nothing wraps round
    for block in range(first, last, 512):
        frames = np.arange(block, min(block + 512, last))
        middles = np.round((frames + 0.5) * frame_hop(rate)).astype(np.int64)
        # The integration window is centred on the frame's middle; the lags reach past it.
        segments = padded[middles[:, None] + span // 2 + np.arange(2 * span)[None, :]]
        spectrum = fft.rfft(segments, size, workers=-1)
        head = fft.rfft(segments[:, :span], size, workers=-1)
        correlation = fft.irfft(np.conj(head) * spectrum, size, workers=-1)[:, :span]
        energy = np.concatenate([np.zeros((len(frames), 1)), np.cumsum(segments ** 2, axis=1)],
                                axis=1)
        own = energy[:, span:span + 1]
        shifted = energy[:, span + lags] - energy[:, lags]
        difference = np.maximum(own + shifted - 2.0 * correlation, 0.0)
        difference[:, 0] = 0.0
        running = np.cumsum(difference[:, 1:], axis=1)
        normalised = np.ones_like(difference)
        normalised[:, 1:] = difference[:, 1:] * lags[1:] / np.maximum(running, 1e-20)
        window = normalised[:, shortest:longest + 1]
        below = window < threshold
        voiced = below.any(axis=1)
        start = np.argmax(below, axis=1)
        columns = np.arange(window.shape[1])[None, :]
        after = columns >= start[:, None]
        ended = np.cumsum(after & ~below, axis=1) > 0
        dip = np.where(after & below & ~ended, window, np.inf)
        lag = np.argmin(dip, axis=1) + shortest
        rows = np.arange(len(frames))
        left, centre, right = (difference[rows, lag - 1], difference[rows, lag],
                               difference[rows, np.minimum(lag + 1, span - 1)])
        curve = left - 2.0 * centre + right
        offset = np.where(curve > 0, 0.5 * (left - right) / np.where(curve > 0, curve, 1.0), 0.0)
        loud = own[:, 0] / span > 10.0 ** (silence_db / 10.0)
        found = rate / (lag + np.clip(offset, -1.0, 1.0))
        pitch[frames] = np.where(voiced & loud, found, 0.0)
    return pitch


def frame_values_per_sample(values, sample_count, rate):
    """Frame values spread over the samples, linearly between frame middles."""
    if len(values) == 0:
        return np.zeros(sample_count)
    middles = (np.arange(len(values)) + 0.5) * frame_hop(rate)
    return np.interp(np.arange(sample_count), middles, values)


def zero_phase(sos, channels):
    """The filter run forwards and backwards along every channel, also on very short audio."""
    if channels.shape[1] < 2:
        return channels.copy()
    padding = min(3 * (2 * len(sos) + 1), channels.shape[1] - 1)
    return signal.sosfiltfilt(sos, channels, axis=1, padlen=padding)


def _read_at(samples, positions):
    """Linear interpolation at fractional positions; outside the samples counts as 0."""
    base = np.floor(positions).astype(np.int64)
    fraction = positions - base
    base = np.clip(base, 0, len(samples) - 2)
    return samples[base] * (1.0 - fraction) + samples[base + 1] * fraction


def shift_pitch(channels, rate, ratio):
    """Every channel raised by `ratio` (a number, or one per sample) at the same length.

    Windowed grains at half-overlap, each read from the input at the grain's own speed so the
    pitch moves and the timing stays; a grain starts where its waveform best continues the one
    before (searched within about a period), so the overlaps add up without beating. Where the
    ratio is 1 grains are read in place, so the input comes through unchanged."""
    channels = np.atleast_2d(channels)
    count, length = channels.shape
    if length == 0:
        return channels.copy()
    ratios = np.broadcast_to(np.asarray(ratio, dtype=np.float64), (length,))
    grain = 1 << int(math.ceil(math.log2(rate * 0.04)))
    hop = grain // 2
    reach = int(rate * 0.012)
    pad = int(grain * max(1.0, float(ratios.max())) + 2 * reach + grain)
    source = np.pad(channels, ((0, 0), (pad, pad)))
    guide = source.mean(axis=0)
    ratios = np.pad(ratios, (pad, pad), mode="edge")
    window = signal.windows.hann(grain, sym=False)
    steps = np.arange(grain)
    out = np.zeros_like(source)
    previous = None
    for start in range(pad - grain, pad + length + hop, hop):
        speed = float(ratios[start + hop])
        nominal = start + hop - hop * speed
        read = nominal
        if previous is not None and speed != 1.0:
            follow = previous[0] + hop * previous[1]
            if abs(follow - nominal) > 1e-9:
                target = _read_at(guide, follow + steps[:hop] * speed)
                lead = nominal - reach
                candidates = _read_at(guide, lead + np.arange(hop + int(2 * reach / speed)) * speed)
                score = signal.correlate(candidates, target, mode="valid", method="fft")
                power = np.convolve(candidates ** 2, np.ones(hop), mode="valid")
                best = int(np.argmax(score / np.sqrt(power + 1e-12)))
                read = lead + best * speed
        positions = read + steps * speed
        for c in range(count):
            out[c, start:start + grain] += window * _read_at(source[c], positions)
        previous = (read, speed)
    return out[:, pad:pad + length]


def scale_steps(scale):
    return {"major": [0, 2, 4, 5, 7, 9, 11], "minor": [0, 2, 3, 5, 7, 8, 10]}.get(
        scale, list(range(12)))


def nearest_in_scale(midi, key, scale):
    """The nearest note of the key's scale (the lower one of two equally near)."""
    steps = np.array(scale_steps(scale))
    below = np.floor(np.asarray(midi, dtype=np.float64))
    best = np.full(np.shape(midi), np.nan)
    best_distance = np.full(np.shape(midi), np.inf)
    for offset in range(-6, 8):
        candidate = below + offset
        inside = np.isin(np.mod(candidate - key, 12), steps)
        distance = np.abs(candidate - midi)
        better = inside & (distance < best_distance - 1e-9)
        best = np.where(better, candidate, best)
        best_distance = np.where(better, distance, best_distance)
    return best


def frame_levels(samples, rate):
    """The level of every 10 ms frame in dB (mean square, so -inf would be silence; floored)."""
    count = frame_count(len(samples), rate)
    edges = np.array([frame_start(f, rate) for f in range(count + 1)])
    edges[-1] = len(samples)
    sums = np.concatenate([[0.0], np.cumsum(samples ** 2)])
    sizes = np.maximum(edges[1:] - edges[:-1], 1)
    return 10.0 * np.log10((sums[edges[1:]] - sums[edges[:-1]]) / sizes + 1e-12)


def runs(mask):
    """(first, end) of every run of true values."""
    padded = np.concatenate([[False], np.asarray(mask, dtype=bool), [False]])
    changes = np.flatnonzero(padded[1:] != padded[:-1])
    return list(zip(changes[0::2], changes[1::2]))
