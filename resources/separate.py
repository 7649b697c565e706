#!/usr/bin/env python3
"""Stem separation tool of the stem separation add-on (stand-in).

This stand-in needs nothing but Python's standard library. It splits a song with simple
filters (a low band for the bass, the centre's voice band for the vocals, the high band for
the drums, what is left for the rest), so that the stems always add back up to the input.
It is not a neural separator and says so in its --check report.

Protocol (standard output, one line each): "PROGRESS <fraction>", "DEVICE <name>",
"DONE <json>" and "ERROR <json string>".
"""

import argparse
import array
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

FLOAT_FORMAT = 3
PCM_FORMAT = 1
EXTENSIBLE_FORMAT = 0xFFFE


class WavError(Exception):
    pass


def say(kind, rest):
    print(f"{kind} {rest}", flush=True)


def read_wav(path):
    """Channels as lists of floats, and the sample rate."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 12 or data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise WavError("the input is not a WAV file")
    at = 12
    fmt = None
    samples = None
    while at + 8 <= len(data):
        chunk_id = data[at:at + 4]
        size = struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        if chunk_id == b"fmt ":
            if len(body) < 16:
                raise WavError("the WAV format chunk is too short")
            tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
            if tag == EXTENSIBLE_FORMAT and len(body) >= 26:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, rate, bits)
        elif chunk_id == b"data":
            samples = body
        at += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise WavError("the WAV file has no format or no data")
    tag, channels, rate, bits = fmt
    if channels < 1 or rate < 1:
        raise WavError("the WAV file has no channels")
    if tag == FLOAT_FORMAT and bits == 32:
        values = array.array("f")
        values.frombytes(samples[:len(samples) - len(samples) % 4])
        scale = 1.0
    elif tag == PCM_FORMAT and bits == 16:
        values = array.array("h")
        values.frombytes(samples[:len(samples) - len(samples) % 2])
        scale = 1.0 / 32768.0
    else:
        raise WavError(f"unsupported WAV encoding (format {tag}, {bits} bits)")
    if sys.byteorder == "big":
        values.byteswap()
    frames = len(values) // channels
    return [[v * scale for v in values[c:frames * channels:channels]] for c in range(channels)], rate


def write_wav(path, channels, rate):
    """32-bit float WAV."""
    frames = len(channels[0])
    count = len(channels)
    interleaved = array.array("f", bytes(4 * frames * count))
    for c, values in enumerate(channels):
        interleaved[c::count] = array.array("f", values)
    if sys.byteorder == "big":
        interleaved.byteswap()
    payload = interleaved.tobytes()
    fmt = struct.pack("<HHIIHH", FLOAT_FORMAT, count, rate, rate * count * 4, count * 4, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 12 + 8 + len(payload)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"fact" + struct.pack("<II", 4, frames))
        f.write(b"data" + struct.pack("<I", len(payload)) + payload)


def low_pass(values, cutoff, rate, poles=2):
    """Cascaded one-pole low-pass filters."""
    a = 1.0 - math.exp(-2.0 * math.pi * cutoff / rate)
    out = values
    for _ in range(poles):
        y = 0.0
        filtered = []
        push = filtered.append
        for x in out:
            y += a * (x - y)
            push(y)
        out = filtered
    return out


def minus(a, b):
    return [x - y for x, y in zip(a, b)]


def band(values, low, high, rate):
    return low_pass(minus(values, low_pass(values, low, rate)), high, rate)


def split(channels, rate, stem_names, progress):
    """Stems as {name: channels}; they sum to the input sample by sample."""
    count = len(channels)
    frames = len(channels[0])
    centre = [sum(ch[i] for ch in channels) / count for i in range(frames)] if count > 1 else channels[0]
    vocals_centre = band(centre, 250.0, 4000.0, rate)
    vocals = [list(vocals_centre) for _ in channels]
    progress(0.3)
    if stem_names == ["vocals", "instrumental"]:
        return {"vocals": vocals, "instrumental": [minus(ch, v) for ch, v in zip(channels, vocals)]}

    stems = {"vocals": vocals, "bass": [], "drums": [], "other": []}
    extra = [name for name in stem_names if name not in stems]
    for name in extra:
        stems[name] = []
    for index, channel in enumerate(channels):
        rest = minus(channel, vocals[index])
        bass = low_pass(rest, 150.0, rate)
        rest = minus(rest, bass)
        drums = minus(rest, low_pass(rest, 5000.0, rate))
        other = minus(rest, drums)
        if "guitar" in extra:
            guitar = band(other, 200.0, 1500.0, rate)
            other = minus(other, guitar)
            piano = band(other, 1500.0, 4000.0, rate)
            other = minus(other, piano)
            stems["guitar"].append(guitar)
            stems["piano"].append(piano)
        stems["bass"].append(bass)
        stems["drums"].append(drums)
        stems["other"].append(other)
        progress(0.3 + 0.6 * (index + 1) / count)
    return stems


def stems_for(model, two_stems):
    if two_stems:
        return ["vocals", "instrumental"]
    if model == "htdemucs_6s":
        return ["drums", "bass", "other", "vocals", "guitar", "piano"]
    return ["drums", "bass", "other", "vocals"]


def encode_mp3(wav_path, mp3_path):
    ffmpeg = shutil.which("ffmpeg")
    if ffmpeg is None:
        raise WavError("MP3 stems need ffmpeg, which was not found; choose WAV instead")
    subprocess.run([ffmpeg, "-v", "error", "-y", "-i", wav_path, "-b:a", "320k", mp3_path],
                   check=True, stdin=subprocess.DEVNULL)


def check():
    print(json.dumps({
        "ok": True,
        "device": "cpu",
        "standin": True,
        "note": "stand-in separator: simple filters, not the Demucs models",
    }), flush=True)


def separate(args):
    say("DEVICE", "cpu")
    say("PROGRESS", "0")
    channels, rate = read_wav(args.input)
    say("PROGRESS", "0.1")
    names = stems_for(args.model, args.two_stems)
    stems = split(channels, rate, names, lambda fraction: say("PROGRESS", f"{fraction:.3f}"))
    os.makedirs(args.out, exist_ok=True)
    for name in names:
        target = os.path.join(args.out, f"{name}.{args.format}")
        if args.format == "mp3":
            with tempfile.TemporaryDirectory(prefix="corvessa-") as work:
                wav = os.path.join(work, "stem.wav")
                write_wav(wav, stems[name], rate)
                encode_mp3(wav, target)
        else:
            write_wav(target, stems[name], rate)
    say("PROGRESS", "1")
    say("DONE", json.dumps({"stems": names}))


def main():
    parser = argparse.ArgumentParser(description="Split a song into stems (stand-in).")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--input")
    parser.add_argument("--out")
    parser.add_argument("--model", default="htdemucs")
    parser.add_argument("--format", choices=["wav", "mp3"], default="wav")
    parser.add_argument("--two-stems", action="store_true")
    args = parser.parse_args()
    if args.check:
        check()
        return 0
    if not args.input or not args.out:
        say("ERROR", json.dumps("--input and --out are required"))
        return 2
    try:
        separate(args)
    except (OSError, WavError, subprocess.CalledProcessError) as error:
        say("ERROR", json.dumps(str(error)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
