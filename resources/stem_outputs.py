"""The separator's stem files, each written as its blocks come: a 32-bit float WAV, or an MP3
encoded by ffmpeg from the float samples piped into it. A stem takes its name only once whole;
when the run fails, what was begun is removed.
"""

import contextlib
import fcntl
import os
import shutil
import subprocess
import tempfile

import numpy as np

from tool_lines import ToolError
from wav_blocks import WavOutput

MP3_BITRATE = "320k"
PIPE_BYTES = 1 << 20


class Mp3Output:
    """An MP3 of planar float blocks given by `write`, encoded by ffmpeg as they come."""

    def __init__(self, path, channels, rate):
        ffmpeg = shutil.which("ffmpeg")
        if ffmpeg is None:
            raise ToolError("MP3 stems need ffmpeg, which was not found; choose WAV instead")
        self.path = path
        handle, self._temporary = tempfile.mkstemp(
            prefix="corvessa-", suffix=".mp3", dir=os.path.dirname(os.path.abspath(path)))
        os.close(handle)
        self._errors = tempfile.TemporaryFile()
        self._encoder = subprocess.Popen(
            [ffmpeg, "-v", "error", "-y", "-f", "f32le", "-ar", str(rate), "-ac", str(channels),
             "-i", "pipe:0", "-b:a", MP3_BITRATE, self._temporary],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=self._errors)
        # Room for a whole block, so that every stem's encoder works while the next is fed.
        with contextlib.suppress(OSError):
            fcntl.fcntl(self._encoder.stdin, fcntl.F_SETPIPE_SZ, PIPE_BYTES)

    def _failure(self):
        self._errors.seek(0)
        lines = self._errors.read().decode("utf-8", "replace").strip().splitlines()
        return ToolError("ffmpeg could not encode the MP3 stem" + (f": {lines[-1]}" if lines else ""))

    def write(self, block):
        try:
            self._encoder.stdin.write(np.ascontiguousarray(block.T, dtype="<f4").tobytes())
        except BrokenPipeError:
            self._encoder.wait()
            raise self._failure() from None

    def finish(self):
        self._encoder.stdin.close()
        if self._encoder.wait() != 0:
            raise self._failure()
        os.chmod(self._temporary, 0o644)
        os.replace(self._temporary, self.path)

    def discard(self):
        if self._encoder.poll() is None:
            self._encoder.kill()
            self._encoder.wait()
        with contextlib.suppress(FileNotFoundError):
            os.unlink(self._temporary)


@contextlib.contextmanager
def open_stems(targets, kind, channels, rate, frames):
    """{name: output} for the stems named in `targets` (name: path); each is finished when the
    block ends, or discarded when it fails."""
    outputs = {}
    try:
        for name, path in targets.items():
            outputs[name] = (Mp3Output(path, channels, rate) if kind == "mp3"
                             else WavOutput(path, channels, rate, frames))
        yield outputs
        for output in outputs.values():
            output.finish()
    except BaseException:
        for output in outputs.values():
            output.discard()
        raise
