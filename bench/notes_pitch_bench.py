#!/usr/bin/env python3
"""notes.py --analyze against aubio's YIN on a 3-minute vocal-like signal.

The signal: sung notes (E3 to E5, 0.2 to 0.8 s each) with vibrato after their onset, 40 ms
glides between tied notes, a formant-shaped harmonic spectrum with a weak fundamental, breathy
noise at two levels (0.03 and 0.05 of full scale against a voice of about 0.1 RMS), and unsung
gaps with a faint noise floor. Its true pitch is known for every sample.

Both trackers run as whole processes, timed, on the same 32-bit float WAV file: `notes.py
--analyze` (10 ms frames; YIN on the signal at half rate, with FFT correlations that use every
core) and aubio's "yin" through python3-aubio (window 2048, hop 441, tolerance 0.15, silence
-50 dB). Each is scored against the true pitch at the middle of its own analysis window: a gross
pitch error is a sung frame answered more than 50 cents off, a miss a sung frame answered as
unsung; frames within 30 ms of a note's edges are not scored. Prints, per breath level and
tracker, the time, the sung frames, gross errors, misses and the median error in cents.

    /usr/bin/python3 bench/notes_pitch_bench.py
"""

import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "resources")
sys.path.insert(0, RESOURCES)
import voice_signal as vs  # noqa: E402

RATE = 44100
SECONDS = 180
HOP = 441
AUBIO_WINDOW = 2048

AUBIO_RUN = """
import json, sys, aubio
source = aubio.source(sys.argv[1], 0, {hop})
tracker = aubio.pitch("yin", {window}, {hop}, source.samplerate)
tracker.set_unit("Hz")
tracker.set_silence(-50)
tracker.set_tolerance(0.15)
found = []
while True:
    block, read = source()
    found.append(float(tracker(block)[0]))
    if read < {hop}:
        break
print(json.dumps(found))
"""


def vocal_like(breath, seed=11):
    """The signal and its true fundamental per sample (0 where nothing is sung)."""
    rng = np.random.default_rng(seed)
    total = RATE * SECONDS
    truth = np.zeros(total)
    edges = np.zeros(total, dtype=bool)
    at = int(0.3 * RATE)
    note = 64.0
    while at < total - RATE:
        phrase_notes = rng.integers(3, 9)
        for k in range(phrase_notes):
            length = int(rng.uniform(0.2, 0.8) * RATE)
            target = float(np.clip(note + rng.integers(-5, 6), 52, 76))
            glide = int(0.04 * RATE) if k else 0
            t = np.arange(length) / RATE
            depth = 0.3 * np.clip((t - 0.15) / 0.2, 0, 1)
            midi = target + depth * np.sin(2 * np.pi * rng.uniform(4.5, 6.5) * t)
            midi[:glide] = np.linspace(note, target, glide) if glide else midi[:glide]
            end = min(total, at + length)
            truth[at:end] = 440.0 * 2 ** ((midi[:end - at] - 69) / 12)
            edges[max(0, at - int(0.03 * RATE)):at + int(0.03 * RATE) + glide] = k == 0 or glide > 0
            note, at = target, end
        edges[max(0, at - int(0.03 * RATE)):at + int(0.03 * RATE)] = True
        at += int(rng.uniform(0.2, 1.0) * RATE)
    phase = 2 * np.pi * np.cumsum(truth) / RATE
    voice = np.zeros(total)
    for harmonic in range(1, 16):
        frequency = harmonic * truth
        formants = sum(np.exp(-((frequency - f) / w) ** 2) * g
                       for f, w, g in [(700, 300, 1.0), (1200, 400, 0.6), (2600, 600, 0.3)])
        weight = (0.15 + formants) / harmonic * (0.3 if harmonic == 1 else 1.0)  # a weak fundamental
        voice += np.where(frequency < RATE / 2, weight, 0) * np.sin(harmonic * phase)
    sung = truth > 0
    envelope = np.convolve(sung.astype(float), np.ones(441) / 441, mode="same")
    noise = rng.normal(0, 1, total)
    signal = 0.25 * voice * envelope + breath * noise * envelope + 0.0005 * noise
    return signal, truth, edges


def score(found, centres, truth, edges):
    """Gross errors and misses over the sung, scored frames."""
    inside = (centres >= 0) & (centres < len(truth))
    centres, found = centres[inside], found[inside]
    wanted = truth[centres]
    scored = (wanted > 0) & ~edges[centres]
    answered = scored & (found > 0)
    off = np.abs(1200 * np.log2(np.where(answered, found, 1) / np.where(answered, wanted, 1)))
    return {"scored": int(scored.sum()), "gross": int((answered & (off > 50)).sum()),
            "missed": int((scored & (found <= 0)).sum()),
            "median_cents": float(np.median(off[answered & (off <= 50)]))}


def timed(command):
    start = time.perf_counter()
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return time.perf_counter() - start, out


def compare(breath):
    signal, truth, edges = vocal_like(breath)
    with tempfile.TemporaryDirectory(prefix="corvessa-bench-") as work:
        path = os.path.join(work, "vocal.wav")
        vs.write_wav(path, signal[None, :], RATE)
        ours_s, out = timed([sys.executable, "-u", os.path.join(RESOURCES, "notes.py"),
                             "--input", path, "--analyze"])
        report = json.loads([l for l in out.splitlines() if l.startswith("DONE ")][-1][5:])
        aubio_s, out = timed([sys.executable, "-c", AUBIO_RUN.format(hop=HOP, window=AUBIO_WINDOW),
                              path])
    midi = np.array(report["pitch"])
    ours = np.where(midi > 0, 440.0 * 2 ** ((midi - 69) / 12), 0)
    ours_centres = np.round((np.arange(len(ours)) + 0.5) * HOP).astype(int)
    theirs = np.array(json.loads(out))
    theirs_centres = (np.arange(len(theirs)) + 1) * HOP - AUBIO_WINDOW // 2
    rows = [("notes.py --analyze", ours_s, score(ours, ours_centres, truth, edges)),
            ("aubio yin", aubio_s, score(theirs, theirs_centres, truth, edges))]
    for name, seconds, s in rows:
        print(f"| {breath} | {name} | {seconds:.2f} | {s['scored']} | {s['gross']} | {s['missed']} | "
              f"{s['median_cents']:.2f} |")
    print(f"| {breath} | time ratio ours / aubio | {ours_s / aubio_s:.2f} | | | | |")


def main():
    print(f"{SECONDS} s at {RATE} Hz")
    print("| breath | tracker | time s | sung frames | gross errors | missed | median error (cents) |")
    print("|---|---|---|---|---|---|---|")
    for breath in (0.03, 0.05):
        compare(breath)


if __name__ == "__main__":
    main()
