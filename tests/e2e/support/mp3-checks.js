// Exported files as ffmpeg plays them: the decoded channels, whether they play on time, and the
// loudness and true peak its ebur128 filter measures; and the figures an export's report gives.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';

// The file's channels, planar.
export function decodedStereo(path) {
  const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', path, '-f', 'f32le', '-acodec', 'pcm_f32le', '-'], { maxBuffer: 1 << 30 });
  const samples = new Float32Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.byteLength));
  const frames = samples.length / 2;
  const left = new Float32Array(frames);
  const right = new Float32Array(frames);
  for (let i = 0; i < frames; i++) {
    left[i] = samples[2 * i];
    right[i] = samples[2 * i + 1];
  }
  return { frames, left, right };
}

// Integrated loudness (LUFS) and true peak (dBTP) by `ebur128=peak=true`, from its last report.
export function playedFigures(path) {
  const log = execFileSync('ffmpeg', ['-hide_banner', '-nostats', '-v', 'error', '-i', path, '-af',
    'ebur128=peak=true:metadata=1,ametadata=print:file=-', '-f', 'null', '-'], { encoding: 'utf8', maxBuffer: 1 << 28 });
  const last = (key) => Number([...log.matchAll(new RegExp(`^lavfi\\.r128\\.${key}=(-?[\\d.]+)$`, 'gm'))].at(-1)[1]);
  return { lufs: last('I'), truePeakDb: 20 * Math.log10(last('true_peak')) };
}

// "… mastered from A to B LUFS, peak C dBTP …" of a report.
export function reportedFigures(report) {
  const found = /mastered from -?\d+\.\d to (-?\d+\.\d) LUFS, peak (-?\d+\.\d) dBTP/.exec(report);
  if (!found) throw new Error(`no mastering in the report: ${report}`);
  return { lufs: Number(found[1]), truePeakDb: Number(found[2]) };
}

// A decoded file plays `reference` (decoded too) on time: as long, its first sound where the
// reference has it (at `onset`), and shifted by a frame either way it matches worse.
export function assertOnTime(decoded, reference, onset) {
  assert.equal(decoded.frames, reference.frames, 'as long as the mix');
  const firstSound = (channel) => channel.findIndex((x) => Math.abs(x) > 0.05);
  assert.equal(firstSound(reference.left), onset);
  assert.ok(Math.abs(firstSound(decoded.left) - onset) <= 2, `first sound at ${firstSound(decoded.left)}`);
  const errorAt = (lag) => {
    let sum = 0;
    for (let i = 20000; i < reference.frames - 20000; i++) sum += (decoded.left[i + lag] - reference.left[i]) ** 2;
    return sum;
  };
  assert.ok(errorAt(0) < errorAt(1) && errorAt(0) < errorAt(-1), `error at lags -1, 0, 1: ${errorAt(-1)} ${errorAt(0)} ${errorAt(1)}`);
}
