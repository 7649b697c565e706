#!/usr/bin/env python3
"""Stem separation tool of the stem separation add-on (stand-in).

It splits a song with simple filters (a low band for the bass, the centre's voice band for the
vocals, the high band for the drums, what is left for the rest), so that the stems always add
back up to the input. It is not a neural separator and says so in its --check report.

The song goes through a block of frames at a time, the filters carrying their state from block
to block, and every stem is written as its blocks come: a two-hour set needs no more memory than
a short song. Needs numpy and scipy (Debian's python3-numpy and python3-scipy).

Protocol (standard output, one line each): "PROGRESS <fraction>", "DEVICE <name>",
"DONE <json>" and "ERROR <json string>".
"""

import argparse
import json
import os
import sys

import blas_threads  # noqa: F401 - before numpy loads

import tool_lines

NEEDS = ("The stem separator needs numpy and scipy (the packages python3-numpy and "
         "python3-scipy): install them, then run Install Stem Separation again.")
PROGRESS_STEPS = 100


def libraries_failure():
    """None when numpy and scipy load, else why not, in one sentence."""
    try:
        import numpy  # noqa: F401
        import scipy.signal  # noqa: F401
    except ModuleNotFoundError:
        return NEEDS
    except ImportError as error:
        return "The stem separator could not load numpy and scipy: " + " ".join(str(error).split())
    return None


def check():
    failure = libraries_failure()
    if failure:
        print(failure, file=sys.stderr)
        print(json.dumps({"ok": False, "reason": failure}), flush=True)
        return
    print(json.dumps({
        "ok": True,
        "device": "cpu",
        "standin": True,
        "note": "stand-in separator: simple filters, not the Demucs models",
    }), flush=True)


def stems_for(model, two_stems):
    if two_stems:
        return ["vocals", "instrumental"]
    if model == "htdemucs_6s":
        return ["drums", "bass", "other", "vocals", "guitar", "piano"]
    return ["drums", "bass", "other", "vocals"]


def separate(args):
    failure = libraries_failure()
    if failure:
        raise tool_lines.ToolError(failure)
    import stem_filters
    import stem_outputs
    from wav_blocks import WavInput

    tool_lines.say("DEVICE", "cpu")
    tool_lines.progress(0)
    names = stems_for(args.model, args.two_stems)
    with WavInput(args.input) as song:
        os.makedirs(args.out, exist_ok=True)
        splitter = stem_filters.Splitter(names, song.channels, song.rate)
        targets = {name: os.path.join(args.out, f"{name}.{args.format}") for name in names}
        with stem_outputs.open_stems(targets, args.format, song.channels, song.rate,
                                     song.frames) as outputs:
            told = 0
            for start, block in song.blocks():
                for name, stem in splitter.split(block).items():
                    outputs[name].write(stem)
                step = (start + block.shape[1]) * PROGRESS_STEPS // max(1, song.frames)
                if step > told:
                    told = step
                    tool_lines.progress(0.95 * step / PROGRESS_STEPS)
    tool_lines.progress(1)
    tool_lines.done({"stems": names})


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
        tool_lines.fail("--input and --out are required")
        return 2
    return tool_lines.run(lambda: separate(args))


if __name__ == "__main__":
    sys.exit(main())
