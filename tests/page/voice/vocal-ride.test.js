import assert from 'node:assert/strict';
import { after, beforeEach, test } from 'node:test';
import { editor, state } from '../../../page/app/arrange/model.js';
import { clipBeatAt } from '../../../page/app/arrange/source-timing.js';
import { clearHistory, undoStack } from '../../../page/app/arrange/undo.js';
import { ui } from '../../../page/app/ui/ui.js';
import { ridePoints, simplifyPoints, vocalRide } from '../../../page/app/voice/vocal-ride.js';
import { createBuffer } from '../support/audio-files.js';
import { installDomFakes } from '../support/dom-fakes.js';

const RATE = 8000;
const toasts = installDomFakes().shown.toast;
after(() => clearTimeout(ui.toastTimer));

// A vocal: phrases of a tone at the given levels (dB) for the given seconds, silence elsewhere.
function vocal(phrases, channelCount = 2) {
  const seconds = phrases.reduce((end, p) => Math.max(end, p.to), 0) + 0.5;
  const buffer = createBuffer(channelCount, Math.round(seconds * RATE), RATE);
  for (let c = 0; c < channelCount; c++) {
    const data = buffer.getChannelData(c);
    for (const { from, to, db } of phrases) {
      const amplitude = Math.SQRT2 * 10 ** (db / 20);
      for (let i = Math.round(from * RATE); i < Math.round(to * RATE); i++) data[i] = amplitude * Math.sin(i * 0.3);
    }
  }
  return buffer;
}

function place(buffer, clipFields = {}) {
  const id = `vocal ${editor.sources.size + 1}.wav`;
  const src = { id, name: id, buffer, beatmatch: false };
  editor.sources.set(src.id, src);
  const clip = { id: `c${state.clips.length + 1}`, trackId: 't1', sourceId: src.id, startBeat: 4, offset: 0,
    length: buffer.length / RATE, gain: 1, ...clipFields };
  state.clips.push(clip);
  editor.selection.add(clip.id);
  return clip;
}

const db = (v) => 20 * Math.log10(v);
const gainAt = (clip, seconds) => {
  const r = clipBeatAt(clip, seconds) - clip.startBeat;
  const points = clip.gainPts;
  const after = points.findIndex((p) => p.r >= r);
  if (after <= 0) return db(points[Math.max(0, after)].v);
  const [a, b] = [points[after - 1], points[after]];
  return db(a.v) + ((r - a.r) / (b.r - a.r)) * (db(b.v) - db(a.v));
};

beforeEach(() => {
  state.clips = [];
  state.tracks = [{ id: 't1', name: 'Vocal' }];
  state.bpm = 120;
  editor.sources.clear();
  editor.selection.clear();
  clearHistory();
  toasts.length = 0;
});

const phrases = [{ from: 0, to: 2, db: -20 }, { from: 2, to: 4, db: -8 }, { from: 5, to: 7, db: -14 }];

test('quiet phrases go up and loud ones down, never past the range', async () => {
  for (const range of [3, 6, 9]) {
    const clip = place(vocal(phrases));
    await vocalRide(range);
    const values = clip.gainPts.map((p) => db(p.v));
    assert.ok(values.every((v) => v <= range + 1e-9 && v >= -range - 1e-9), `${range}: ${values}`);
    assert.ok(Math.abs(gainAt(clip, 1.0) - Math.min(6, range)) < 0.6, `quiet phrase ${gainAt(clip, 1.0)}`);
    assert.ok(Math.abs(gainAt(clip, 3.0) + Math.min(6, range)) < 0.6, `loud phrase ${gainAt(clip, 3.0)}`);
    assert.ok(Math.abs(gainAt(clip, 6.0)) < 0.6, 'the median phrase stays');
    assert.ok(Math.abs(gainAt(clip, 4.5)) < 0.6, 'the gap is not turned up');
    assert.equal(toasts.at(-1), `Vocal rider: ${clip.gainPts.length} gain points written (up to ±${range} dB). Edit them like any gain points.`);
    state.clips = [];
    editor.selection.clear();
  }
});

test('points start at the clip and end within 0.25 s of its end, on the clip\'s own part of the file', async () => {
  const clip = place(vocal(phrases), { offset: 1.0, length: 5.3, startBeat: 8 });
  await vocalRide(6);
  assert.equal(clip.gainPts[0].r, 0);
  const lastSeconds = 1.0 + clip.gainPts.at(-1).r / 2; // 120 BPM: two beats a second
  assert.ok(lastSeconds > 6.3 - 0.25 && lastSeconds <= 6.3, `${lastSeconds}`);
  assert.ok(Math.abs(gainAt(clip, 1.5) - 6) < 0.6);
});

test('one undo step per run; short or nearly silent clips keep their line; Remove clears every selected clip', async () => {
  const line = [{ r: 0, v: 0.5 }, { r: 1, v: 1 }];
  const ridden = place(vocal(phrases));
  const short = place(vocal([{ from: 0, to: 0.15, db: -10 }]), { length: 0.19, gainPts: line });
  const blip = place(vocal([{ from: 0.5, to: 0.6, db: -10 }], 1), { gainPts: line }); // two loud windows
  await vocalRide(6);
  assert.equal(undoStack.length, 1);
  assert.ok(ridden.gainPts.length > 2);
  assert.equal(short.gainPts, line);
  assert.equal(blip.gainPts, line);

  await vocalRide(0);
  assert.equal(undoStack.length, 2);
  assert.ok([ridden, short, blip].every((c) => c.gainPts === undefined));
  assert.equal(toasts.at(-1), 'Rider removed — the gain line is flat again');

  editor.selection.clear();
  await vocalRide(6);
  assert.equal(toasts.at(-1), 'Select the vocal clip(s) to ride');
  assert.equal(undoStack.length, 2);
});

test('points farther than 0.5 dB from the line between kept points are kept, nearer ones go', () => {
  const flat = [0, 1, 2, 3, 4].map((t) => ({ t, db: t * 0.1 }));
  assert.deepEqual(simplifyPoints(flat), [flat[0], flat[4]]);
  const bumps = [{ t: 0, db: 0 }, { t: 1, db: 0.4 }, { t: 2, db: 0 }, { t: 3, db: 2 }, { t: 4, db: 0 }, { t: 5, db: 0.6 }, { t: 6, db: 0 }];
  assert.deepEqual(simplifyPoints(bumps).map((p) => p.t), [0, 2, 3, 4, 5, 6]);
});

test('a mono file rides like the same file in stereo', () => {
  const stereo = ridePoints(vocal(phrases, 2), 0, 7, 6);
  const mono = ridePoints(vocal(phrases, 1), 0, 7, 6);
  assert.deepEqual(mono, stereo);
});
