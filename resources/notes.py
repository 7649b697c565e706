#!/usr/bin/env python3
"""Sung notes of the voice tools add-on (stand-in).

--analyze (report only) finds the sung pitch of every 10 ms frame between --start and --end
(seconds in the file) and cuts the pitch line into notes, answering {"frame_ms", "pitch": one
MIDI number per frame of the whole file (0 where nothing is sung), "notes": [{"s", "e",
"note"}]}. --edits "s:e:semitones,…" with --out shifts exactly the frames s to e of each edit
by its semitones, keeping the length, with 10 ms cross-fades inside the edited frames; all
other samples stay as they were.
"""

import argparse
import sys

import blas_threads  # noqa: F401 - before numpy loads

import numpy as np

import voice_signal as vs

NOTE_JUMP = 0.75  # semitones away from the note so far that start a new one
JUMP_FRAMES = 3  # frames in a row that must be that far away
SHORTEST_NOTE = 5  # frames
CONTEXT_SECONDS = 0.1  # heard by the shifter on each side of an edit
FADE_SECONDS = 0.01


def split_notes(midi, voiced):
    notes = []
    for first, end in vs.runs(voiced):
        start, total, count, f = first, 0.0, 0, first
        while f < end:
            away = count >= JUMP_FRAMES and all(
                abs(midi[g] - total / count) > NOTE_JUMP for g in range(f, min(f + JUMP_FRAMES, end)))
            if away and f + JUMP_FRAMES <= end:
                notes.append((start, f))
                start, total, count = f, 0.0, 0
            total += midi[f]
            count += 1
            f += 1
        notes.append((start, end))
    return [{"s": int(s), "e": int(e), "note": round(float(np.median(midi[s:e])), 3)}
            for s, e in notes if e - s >= SHORTEST_NOTE]


def analyze(args, channels, rate):
    hop = vs.frame_hop(rate)
    first = max(0, int(args.start * rate / hop)) if args.start is not None else 0
    last = int(np.ceil(args.end * rate / hop)) if args.end is not None else None
    pitch = vs.track_pitch(vs.mono(channels), rate, first, last)
    vs.progress(0.8)
    voiced = pitch > 0
    midi = np.where(voiced, vs.midi_of(np.where(voiced, pitch, 1.0)), 0.0)
    vs.done({
        "frame_ms": vs.FRAME_SECONDS * 1000,
        "pitch": [round(float(m), 3) for m in midi],
        "notes": split_notes(midi, voiced),
    })


def parse_edits(text):
    edits = []
    for item in filter(None, text.split(",")):
        parts = item.split(":")
        if len(parts) != 3:
            raise vs.ToolError(f"an edit must read start:end:semitones, not {item}")
        start, end, move = int(parts[0]), int(parts[1]), float(parts[2])
        if start < 0 or end <= start:
            raise vs.ToolError(f"the edit {item} covers no frames")
        edits.append((start, end, move))
    return edits


def apply_edits(edits, channels, rate):
    out = channels.copy()
    length = channels.shape[1]
    context = int(rate * CONTEXT_SECONDS)
    for number, (first, end, move) in enumerate(edits):
        a, b = vs.frame_start(first, rate), min(vs.frame_start(end, rate), length)
        if b <= a or move == 0:
            continue
        lead = min(context, a)
        piece = out[:, a - lead:min(length, b + context)]
        shifted = vs.shift_pitch(piece, rate, vs.ratio_of(move))[:, lead:lead + b - a]
        fade = max(1, min(int(rate * FADE_SECONDS), (b - a) // 4))
        blend = np.ones(b - a)
        blend[:fade] = np.arange(fade) / fade
        blend[b - a - fade:] = np.minimum(blend[b - a - fade:], np.arange(fade, 0, -1) / fade)
        out[:, a:b] = (1.0 - blend) * out[:, a:b] + blend * shifted
        vs.progress(0.1 + 0.8 * (number + 1) / len(edits))
    return out


def tool(args):
    vs.progress(0)
    channels, rate = vs.read_wav(args.input)
    vs.progress(0.1)
    if args.analyze:
        analyze(args, channels, rate)
        return
    if args.edits is None or not args.out:
        raise vs.ToolError("notes.py needs --analyze, or --edits with --out")
    edits = parse_edits(args.edits)
    vs.write_wav(args.out, apply_edits(edits, channels, rate), rate)
    vs.progress(1)
    vs.done({"edited": len(edits)})


def main():
    parser = argparse.ArgumentParser(description="Find or move the notes of a vocal (stand-in).")
    parser.add_argument("--input", required=True)
    parser.add_argument("--out")
    parser.add_argument("--analyze", action="store_true")
    parser.add_argument("--edits")
    parser.add_argument("--start", type=float)
    parser.add_argument("--end", type=float)
    return vs.run(lambda: tool(parser.parse_args()))


if __name__ == "__main__":
    sys.exit(main())
