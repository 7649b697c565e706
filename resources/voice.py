#!/usr/bin/env python3
"""Voice changer of the voice tools add-on (stand-in).

RVC and its models cannot be installed with this build, so this stand-in does not re-sing in
another voice: it checks that the chosen model file is there, then shifts the vocal's pitch by
--pitch semitones at the same length. The singer's own timbre stays, as its --check report says;
--index, --index-rate and --protect are accepted and, with no model to steer, change nothing.
"""

import argparse
import json
import os
import sys

import blas_threads  # noqa: F401 - before numpy loads


def check():
    try:
        import numpy  # noqa: F401
        import scipy  # noqa: F401
    except ImportError as error:
        print(json.dumps({"ok": False, "reason": f"The voice tools need numpy and scipy: {error}"}))
        return
    print(json.dumps({
        "ok": True,
        "device": "cpu",
        "standin": True,
        "note": "stand-in voice changer: shifts the pitch only; the singer's timbre stays and no "
                "RVC model is loaded",
    }), flush=True)


def change(args):
    import voice_signal as vs

    if not os.path.isfile(args.model) or os.path.getsize(args.model) == 0:
        raise vs.ToolError(f"the voice model {os.path.basename(args.model)} is missing or empty")
    vs.progress(0)
    channels, rate = vs.read_wav(args.input)
    vs.progress(0.2)
    if args.pitch != 0:
        channels = vs.shift_pitch(channels, rate, vs.ratio_of(args.pitch))
    vs.progress(0.9)
    vs.write_wav(args.out, channels, rate)
    vs.progress(1)


def main():
    parser = argparse.ArgumentParser(description="Change a vocal's voice (stand-in).")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--input")
    parser.add_argument("--out")
    parser.add_argument("--model")
    parser.add_argument("--pitch", type=int, default=0)
    parser.add_argument("--index-rate", type=float, default=0.5)
    parser.add_argument("--protect", type=float, default=0.33)
    parser.add_argument("--index")
    args = parser.parse_args()
    if args.check:
        check()
        return 0
    import voice_signal as vs

    if not (args.input and args.out and args.model):
        vs.say("ERROR", json.dumps("--input, --out and --model are required"))
        return 2
    return vs.run(lambda: change(args))


if __name__ == "__main__":
    sys.exit(main())
