// Sound files for Chromium's fake audio capture (--use-file-for-fake-audio-capture), which
// loops the file as the microphone's input.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const RATE = 48000;

// A mono 16-bit WAV of `seconds` of `sample(i / RATE)`.
function wavFile(seconds, sample) {
  const frames = Math.round(seconds * RATE);
  const bytes = Buffer.alloc(44 + 2 * frames);
  bytes.write('RIFF', 0);
  bytes.writeUInt32LE(36 + 2 * frames, 4);
  bytes.write('WAVEfmt ', 8);
  bytes.writeUInt32LE(16, 16);
  bytes.writeUInt16LE(1, 20);
  bytes.writeUInt16LE(1, 22);
  bytes.writeUInt32LE(RATE, 24);
  bytes.writeUInt32LE(2 * RATE, 28);
  bytes.writeUInt16LE(2, 32);
  bytes.writeUInt16LE(16, 34);
  bytes.write('data', 36);
  bytes.writeUInt32LE(2 * frames, 40);
  for (let i = 0; i < frames; i++) bytes.writeInt16LE(Math.round(32767 * sample(i / RATE)), 44 + 2 * i);
  return bytes;
}

// The Chromium switches for a microphone that plays `kind`: 'tone' (440 Hz at half scale) or
// 'silence'; `remove` deletes the file.
export function fakeCapture(kind) {
  const folder = mkdtempSync(join(tmpdir(), 'sonavell-capture-'));
  const file = join(folder, `${kind}.wav`);
  const sample = kind === 'tone' ? (t) => 0.5 * Math.sin(2 * Math.PI * 440 * t) : () => 0;
  writeFileSync(file, wavFile(1, sample));
  return {
    args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', `--use-file-for-fake-audio-capture=${file}`],
    remove: () => rmSync(folder, { recursive: true, force: true }),
  };
}
