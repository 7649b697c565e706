"""WAV files read and written a block of frames at a time, so that a tool never holds more of a
song than it works on: the input's header is walked with seeks, its samples are read block by
block, and outputs are 32-bit float WAVs written beside their target and renamed when whole.

Reads 32-bit float and 16- or 24-bit integer PCM, plain or in the extensible format.
"""

import os
import struct
import tempfile

import numpy as np

FLOAT_FORMAT = 3
PCM_FORMAT = 1
EXTENSIBLE_FORMAT = 0xFFFE
BLOCK_SAMPLES = 1 << 17  # per block, all channels together: 1 MiB of float64
LARGEST_CHUNK = 0xFFFFFFFF
HEADER_BYTES = 12 + 8 + 16 + 12 + 8


class WavError(ValueError):
    """A WAV file this tool cannot take, told in one sentence."""


def _samples_of(raw, bits):
    if bits == 32:
        return np.frombuffer(raw, dtype="<f4").astype(np.float64)
    if bits == 16:
        return np.frombuffer(raw, dtype="<i2") / 32768.0
    bytes3 = np.frombuffer(raw, dtype=np.uint8).reshape(-1, 3).astype(np.int32)
    wide = bytes3[:, 0] | (bytes3[:, 1] << 8) | (bytes3[:, 2] << 16)
    return np.where(wide >= 1 << 23, wide - (1 << 24), wide) / float(1 << 23)


class WavInput:
    """An open WAV file: `channels`, `rate` and `frames`, its samples by `blocks()`."""

    def __init__(self, path):
        self._file = open(path, "rb")
        try:
            self._read_header(os.fstat(self._file.fileno()).st_size)
        except BaseException:
            self._file.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self._file.close()

    def _read_header(self, file_size):
        head = self._file.read(12)
        if len(head) < 12 or head[0:4] != b"RIFF" or head[8:12] != b"WAVE":
            raise WavError("the input is not a WAV file")
        at, fmt, data = 12, None, None
        while at + 8 <= file_size:
            self._file.seek(at)
            chunk, size = struct.unpack("<4sI", self._file.read(8))
            if chunk == b"fmt " and size >= 16:
                body = self._file.read(min(size, 64))
                tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
                if tag == EXTENSIBLE_FORMAT and len(body) >= 26:
                    tag = struct.unpack_from("<H", body, 24)[0]
                fmt = (tag, channels, rate, bits)
            elif chunk == b"data":
                data = (at + 8, min(size, file_size - at - 8))
            at += 8 + size + (size & 1)
        if fmt is None or data is None:
            raise WavError("the WAV file has no format or no data")
        tag, self.channels, self.rate, self._bits = fmt
        if self.channels < 1 or self.rate < 1:
            raise WavError("the WAV file has no channels")
        if not (tag == FLOAT_FORMAT and self._bits == 32) and not (
                tag == PCM_FORMAT and self._bits in (16, 24)):
            raise WavError(f"unsupported WAV encoding (format {tag}, {self._bits} bits)")
        self._start = data[0]
        self._frame_bytes = self.channels * self._bits // 8
        self.frames = data[1] // self._frame_bytes

    def block_frames(self):
        return max(1, BLOCK_SAMPLES // self.channels)

    def blocks(self, first=0, end=None):
        """(start frame, float64 array of shape (channels, frames)) for every block in turn."""
        end = self.frames if end is None else min(end, self.frames)
        step = self.block_frames()
        for start in range(first, end, step):
            count = min(step, end - start)
            self._file.seek(self._start + start * self._frame_bytes)
            raw = self._file.read(count * self._frame_bytes)
            count = len(raw) // self._frame_bytes
            if count == 0:
                return
            values = _samples_of(raw[:count * self._frame_bytes], self._bits)
            yield start, values.reshape(count, self.channels).T

    def read_all(self):
        """Every frame as one float64 array (channels, frames), filled a block at a time."""
        out = np.empty((self.channels, self.frames))
        for start, block in self.blocks():
            out[:, start:start + block.shape[1]] = block
        return out


class WavOutput:
    """A 32-bit float WAV of `frames` frames, given in blocks by `write`; it takes its name when
    `finish` has seen every frame, and is removed by `discard` (or a failure inside `with`)."""

    def __init__(self, path, channels, rate, frames):
        payload = 4 * channels * frames
        if HEADER_BYTES + payload > LARGEST_CHUNK:
            raise WavError("the audio is too long for a WAV file; choose MP3 instead")
        self.path, self._channels, self._frames, self._written = path, channels, frames, 0
        folder = os.path.dirname(os.path.abspath(path))
        handle, self._temporary = tempfile.mkstemp(prefix="corvessa-", suffix=".wav", dir=folder)
        self._file = os.fdopen(handle, "wb")
        fmt = struct.pack("<HHIIHH", FLOAT_FORMAT, channels, rate, rate * channels * 4,
                          channels * 4, 32)
        self._file.write(b"RIFF" + struct.pack("<I", HEADER_BYTES - 8 + payload) + b"WAVE")
        self._file.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        self._file.write(b"fact" + struct.pack("<II", 4, frames))
        self._file.write(b"data" + struct.pack("<I", payload))

    def __enter__(self):
        return self

    def __exit__(self, kind, *_):
        if kind is None:
            self.finish()
        else:
            self.discard()

    def write(self, block):
        block = np.atleast_2d(block)
        self._file.write(np.ascontiguousarray(block.T, dtype="<f4").tobytes())
        self._written += block.shape[1]

    def finish(self):
        if self._file.closed:
            return
        if self._written != self._frames:
            self.discard()
            raise WavError(f"{self._written} frames were written of {self._frames}")
        self._file.close()
        os.chmod(self._temporary, 0o644)
        os.replace(self._temporary, self.path)

    def discard(self):
        if not self._file.closed:
            self._file.close()
            os.unlink(self._temporary)


def write_wav(path, channels, rate):
    """Planar channels (an array of shape (channels, frames)) as a 32-bit float WAV."""
    channels = np.atleast_2d(channels)
    count, frames = channels.shape
    step = max(1, BLOCK_SAMPLES // count)
    with WavOutput(path, count, rate, frames) as out:
        for start in range(0, frames, step):
            out.write(channels[:, start:start + step])
