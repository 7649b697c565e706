// Captures whose samples carry their frame numbers as the platform stamps them, delivered in
// 128-frame blocks as the web view's hand-over does, and grouped into the capture node's chunks.
import { BLOCK_FRAMES, STAMP_SPAN } from '../../../page/app/audio/capture-stamps.js';

const CHUNK_BLOCKS = 32;

// The platform's stamp: frame f holds bit f % 32 of the word f / 32 in its lowest bit.
export function stamped(samples, first) {
  const bits = new Uint32Array(samples.buffer);
  for (let i = 0; i < samples.length; i++) {
    const frame = (first + i) % STAMP_SPAN;
    const word = Math.floor(frame / 32) % 2 ** 32;
    bits[i] = (bits[i] & ~1) | (Math.floor(word / 2 ** (frame % 32)) & 1);
  }
  return samples;
}

// A captured channel: frames `first` on, each a value of its own.
export const sound = (first, frames, channel) =>
  stamped(Float32Array.from({ length: frames }, (_, i) => 0.25 + 0.5 * Math.sin((first + i) * 0.37 + channel)), first);

// What the context delivers: `orders` lists for each channel, block by block, either the index of the capture's block it
// copies or null for a silent block (both channels deliver as many); blocks are grouped into chunks as the capture node posts them.
export function delivered(left, right, orders) {
  const blocks = [left, right].map((channel, c) =>
    orders[c].map((k) => (k == null ? new Float32Array(BLOCK_FRAMES) : channel.slice(k * BLOCK_FRAMES, (k + 1) * BLOCK_FRAMES))));
  const chunks = [];
  for (let at = 0; at < blocks[0].length; at += CHUNK_BLOCKS) {
    chunks.push(blocks.map((list) => {
      const part = list.slice(at, at + CHUNK_BLOCKS);
      const out = new Float32Array(part.length * BLOCK_FRAMES);
      part.forEach((block, i) => out.set(block, i * BLOCK_FRAMES));
      return out;
    }));
  }
  return chunks;
}

export const run = (n) => Array.from({ length: n }, (_, k) => k);

export const frameCount = (chunks) => chunks.reduce((n, [L]) => n + L.length, 0);
