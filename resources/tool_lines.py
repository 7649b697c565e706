"""The host's line protocol for the add-on tools, and their failures in one line.

Standard output, one line each: "PROGRESS <fraction>", "DEVICE <name>", "DONE <json>" and
"ERROR <json string>". The host shows the last ERROR line as the run's message, so every failure
ends in exactly one, never in a bare traceback.
"""

import json
import sys
import traceback

OUT_OF_MEMORY = "there is not enough memory to work on audio this long"


class ToolError(Exception):
    """A failure the user is told about in one sentence."""


def say(kind, rest):
    print(f"{kind} {rest}", flush=True)


def progress(fraction):
    say("PROGRESS", f"{fraction:.3f}")


def done(value):
    say("DONE", json.dumps(value))


def fail(message):
    say("ERROR", json.dumps(message))


def failure_text(error, expected):
    """The one line a failure is told in. Failures the tool expects (bad input, files it cannot
    read or write) read as their own message; anything else also names its kind, and its
    traceback goes to the error output for whoever looks into it."""
    if isinstance(error, MemoryError):
        return OUT_OF_MEMORY
    text = " ".join(str(error).split())
    if isinstance(error, expected):
        return text or type(error).__name__
    traceback.print_exc(file=sys.stderr)
    return f"{type(error).__name__}: {text}" if text else type(error).__name__


def run(main, expected=(ToolError, OSError, ValueError)):
    """Runs the tool; any failure becomes one ERROR line and exit status 1."""
    try:
        main()
    except Exception as error:  # noqa: BLE001 - every failure is told in one line
        fail(failure_text(error, expected))
        return 1
    return 0
