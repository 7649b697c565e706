// Audio files made at test time with sox and ffmpeg, a stand-in for the audio context's
// buffer creation, and chunk builders for hand-made headers.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export function tempFolder() {
  const folder = mkdtempSync(join(tmpdir(), 'page-audio-'));
  return { folder, remove: () => rmSync(folder, { recursive: true, force: true }) };
}

export const sox = (...args) => execFileSync('sox', args, { stdio: ['ignore', 'ignore', 'pipe'] });
export const ffmpeg = (...args) =>
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args], { stdio: ['ignore', 'ignore', 'pipe'] });

// The file's samples as ffmpeg decodes them: planar Float32Array channels.
export function referenceChannels(file, channelCount) {
  const raw = execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-i', file, '-f', 'f32le', '-c:a', 'pcm_f32le', '-'],
    { maxBuffer: 1 << 30 });
  const interleaved = new Float32Array(raw.buffer, raw.byteOffset, raw.byteLength / 4);
  const frames = interleaved.length / channelCount;
  return Array.from({ length: channelCount }, (_, c) => {
    const channel = new Float32Array(frames);
    for (let i = 0; i < frames; i++) channel[i] = interleaved[i * channelCount + c];
    return channel;
  });
}

export const bytesOf = (file) => new Uint8Array(readFileSync(file));

// What an AudioContext's createBuffer gives, enough for the readers and peaks.
export function createBuffer(channelCount, frameCount, sampleRate) {
  const data = Array.from({ length: channelCount }, () => new Float32Array(frameCount));
  return {
    numberOfChannels: channelCount,
    length: frameCount,
    sampleRate,
    duration: frameCount / sampleRate,
    getChannelData: (c) => data[c],
    copyToChannel: (source, c, start = 0) => data[c].set(source, start),
  };
}

// A chunk: four-character id, 32-bit size in the given byte order, data and a pad byte after
// an odd size.
export function chunk(id, data, littleEndian) {
  const body = data instanceof Uint8Array ? data : new Uint8Array(data);
  const out = new Uint8Array(8 + body.length + (body.length & 1));
  out.set([...id].map((ch) => ch.charCodeAt(0)));
  new DataView(out.buffer).setUint32(4, body.length, littleEndian);
  out.set(body, 8);
  return out;
}

// A container ("RIFF"/"WAVE" or "FORM"/"AIFF") around the chunks.
export function container(form, type, chunks, littleEndian) {
  const size = 4 + chunks.reduce((sum, c) => sum + c.length, 0);
  const out = new Uint8Array(8 + size);
  out.set([...form + '    ' + type].map((ch) => ch.charCodeAt(0)));
  new DataView(out.buffer).setUint32(4, size, littleEndian);
  let at = 12;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}
