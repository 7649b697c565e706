// Running the voice add-on's scripts as the host does, on WAV files the tests make, and
// measuring what comes back.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const RATE = 44100;
const resources = fileURLToPath(new URL('../../resources/', import.meta.url));

export function workFolder(t) {
  const folder = mkdtempSync(join(tmpdir(), 'voice-tools-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  return folder;
}

// 32-bit float WAV of planar channels.
export function writeWav(path, channels, rate = RATE) {
  const frames = channels[0].length;
  const data = Buffer.alloc(frames * channels.length * 4);
  for (let i = 0; i < frames; i++) {
    channels.forEach((channel, c) => data.writeFloatLE(channel[i], (i * channels.length + c) * 4));
  }
  const head = Buffer.alloc(44);
  head.write('RIFF', 0);
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVEfmt ', 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(3, 20);
  head.writeUInt16LE(channels.length, 22);
  head.writeUInt32LE(rate, 24);
  head.writeUInt32LE(rate * channels.length * 4, 28);
  head.writeUInt16LE(channels.length * 4, 32);
  head.writeUInt16LE(32, 34);
  head.write('data', 36);
  head.writeUInt32LE(data.length, 40);
  writeFileSync(path, Buffer.concat([head, data]));
}

// Planar Float32Array channels of a float WAV as the tools write it.
export function readWav(path) {
  const bytes = readFileSync(path);
  let at = 12;
  let channelCount = 0;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'fmt ') channelCount = bytes.readUInt16LE(at + 10);
    if (id === 'data') {
      const frames = size / 4 / channelCount;
      return Array.from({ length: channelCount }, (_, c) =>
        Float32Array.from({ length: frames }, (_, i) => bytes.readFloatLE(at + 8 + (i * channelCount + c) * 4)));
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`no data in ${path}`);
}

// The exit status, the protocol lines and the DONE value of a run.
function protocolOf({ status, stdout, stderr }) {
  const lines = stdout.split('\n');
  const rest = (prefix) => lines.filter((l) => l.startsWith(prefix)).map((l) => l.slice(prefix.length));
  const done = rest('DONE ');
  const errors = rest('ERROR ');
  return {
    status,
    stderr,
    progress: rest('PROGRESS ').map(Number),
    done: done.length ? JSON.parse(done.at(-1)) : undefined,
    error: errors.length ? JSON.parse(errors.at(-1)) : undefined,
    errorLines: errors.length,
  };
}

// Runs `python3 -u script args…` as the host does (`python` options before the script).
export function runTool(script, args, { python = [], env = process.env } = {}) {
  return protocolOf(spawnSync('/usr/bin/python3', [...python, '-u', join(resources, script), ...args], { encoding: 'utf8', env }));
}

// The run of `runTool` with its address space capped at `capBytes`, and its peak resident
// memory (`peakBytes`), measured by the kernel.
const MEASURED = `import json, resource, subprocess, sys
cap = int(sys.argv[1])
limit = lambda: resource.setrlimit(resource.RLIMIT_AS, (cap, cap))
run = subprocess.run(sys.argv[2:], preexec_fn=limit, capture_output=True, text=True)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
json.dump({"status": run.returncode, "stdout": run.stdout, "stderr": run.stderr, "peak": peak}, sys.stdout)`;

export function runCapped(script, args, capBytes) {
  const tool = ['/usr/bin/python3', '-u', join(resources, script), ...args];
  const measured = JSON.parse(execFileSync('/usr/bin/python3', ['-c', MEASURED, String(capBytes), ...tool], { encoding: 'utf8', maxBuffer: 1 << 26 }));
  return { ...protocolOf(measured), peakBytes: measured.peak };
}

export function checkReport(script, python = []) {
  const out = execFileSync('/usr/bin/python3', [...python, join(resources, script), '--check'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  return JSON.parse(out.trim().split('\n').at(-1));
}

export const seconds = (s) => Math.round(s * RATE);
export const midiOf = (hz) => 69 + 12 * Math.log2(hz / 440);
export const hzOf = (midi) => 440 * 2 ** ((midi - 69) / 12);
export const cents = (hz, wanted) => 1200 * Math.log2(hz / wanted);

// A tone whose frequency in Hz at time t is `frequencyAt(t)`, with `harmonics` overtones.
export function tone(secondsLong, frequencyAt, { amplitude = 0.3, harmonics = 1 } = {}) {
  const out = new Float32Array(seconds(secondsLong));
  let phase = 0;
  for (let i = 0; i < out.length; i++) {
    let v = 0;
    for (let k = 1; k <= harmonics; k++) v += Math.sin(k * phase) / k;
    out[i] = amplitude * v;
    phase += (2 * Math.PI * frequencyAt(i / RATE)) / RATE;
  }
  return out;
}

export function joined(...parts) {
  const out = new Float32Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

// The frequency of every period between rising zero crossings (interpolated) from sample a to
// b: a sine's pitch to a small fraction of a cent.
export function periodFrequencies(channel, a, b) {
  const crossings = [];
  for (let i = Math.max(1, a); i < b; i++) {
    if (channel[i - 1] < 0 && channel[i] >= 0) crossings.push(i - 1 + channel[i - 1] / (channel[i - 1] - channel[i]));
  }
  return crossings.slice(1).map((t, i) => RATE / (t - crossings[i]));
}

export function meanFrequency(channel, a, b) {
  const periods = periodFrequencies(channel, a, b);
  return periods.length / periods.reduce((sum, f) => sum + 1 / f, 0);
}

export function rmsDb(channel, a, b) {
  let sum = 0;
  for (let i = a; i < b; i++) sum += channel[i] ** 2;
  return 10 * Math.log10(sum / (b - a) + 1e-20);
}

export function seededNoise(length, amplitude, seed = 1) {
  let state = seed >>> 0;
  const out = new Float32Array(length);
  for (let i = 0; i < length; i++) {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    out[i] = amplitude * (state / 2 ** 31 - 1);
  }
  return out;
}
