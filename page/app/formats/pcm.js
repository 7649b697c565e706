// Sample conversion shared by the WAV and AIFF writers: planar float channels to interleaved
// integer or float sample data.

const clamp = (value) => (value > 1 ? 1 : value < -1 ? -1 : value);

// The default dither source: xorshift32 seeded from Math.random, several times faster than
// calling Math.random twice per sample and plenty for noise one step wide.
function xorshiftUniform() {
  let state = (Math.random() * 2 ** 32) >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 4294967296;
  };
}

// `random` is the dither's uniform source in [0, 1); tests pass a scripted one. `before` and
// `after` leave that many zero bytes around the samples, so a writer can put its header and pad
// into the same array instead of copying the samples once more.
export function pcmBytes(channels, bits, littleEndian, random = xorshiftUniform(), before = 0, after = 0) {
  const channelCount = channels.length;
  const frameCount = channels[0]?.length ?? 0;
  const bytesPerSample = bits / 8;
  const data = new Uint8Array(before + frameCount * channelCount * bytesPerSample + after);
  const view = new DataView(data.buffer);
  let offset = before;
  for (let i = 0; i < frameCount; i++) {
    for (let c = 0; c < channelCount; c++) {
      const x = channels[c][i];
      if (bits === 32) {
        view.setFloat32(offset, x, littleEndian);
      } else if (bits === 24) {
        const v = Math.round(clamp(x) * 8388607);
        const low = v & 0xff, middle = (v >> 8) & 0xff, high = (v >> 16) & 0xff;
        data[offset] = littleEndian ? low : high;
        data[offset + 1] = middle;
        data[offset + 2] = littleEndian ? high : low;
      } else {
        // Triangular dither of one 16-bit step: the difference of two uniform numbers.
        const dither = (random() - random()) / 32768;
        view.setInt16(offset, Math.round(clamp(x + dither) * 32767), littleEndian);
      }
      offset += bytesPerSample;
    }
  }
  return data;
}

// Frames converted a piece: a few megabytes of sample data.
const PIECE_FRAMES = 1 << 19;

// The sample data of pcmBytes in pieces, one dither source running through all of them, so the
// pieces joined are the bytes pcmBytes makes.
export function* pcmPieces(channels, bits, littleEndian, random = xorshiftUniform()) {
  const frameCount = channels[0]?.length ?? 0;
  for (let first = 0; first < frameCount; first += PIECE_FRAMES) {
    const piece = channels.map((channel) => channel.subarray(first, first + PIECE_FRAMES));
    yield pcmBytes(piece, bits, littleEndian, random);
  }
}

// The bytes the sample data of `channels` takes at `bits`.
export function pcmByteCount(channels, bits) {
  return (channels[0]?.length ?? 0) * channels.length * (bits / 8);
}
