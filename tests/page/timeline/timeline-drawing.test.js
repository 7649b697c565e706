import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { view } from '../../../page/app/ui/view.js';
import { peakMax } from '../../../page/app/timeline/peak-pyramid.js';
import { forEachWaveColumn } from '../../../page/app/timeline/wave-columns.js';
import { trackEnvelopes } from '../../../page/app/arrange/track-envelopes.js';
import { clipEnvelope } from '../../../page/app/arrange/envelopes.js';
import { gridLines, barLabelStep, timeTicks, timeLabel } from '../../../page/app/timeline/grid.js';
import { flagBoxes, fmtBpm, sortedMarkers } from '../../../page/app/timeline/flags.js';
import { visibleRows } from '../../../page/app/timeline/draw-timeline.js';
import { laneEdgeAt } from '../../../page/app/timeline/track-resize.js';
import { clipLabel } from '../../../page/app/timeline/draw-clip.js';
import { hexA } from '../../../page/app/ui/canvas.js';

// A small deterministic generator, so a failing case can be replayed.
function lcg(seed) {
  let s = seed >>> 0;
  return () => ((s = (Math.imul(s, 1664525) + 1013904223) >>> 0) / 2 ** 32);
}

function resetArrangement() {
  Object.assign(state, { bpm: 120, beatsPerBar: 4, tempos: [], tracks: [], clips: [], markers: [], regions: [] });
  Object.assign(view, { pxPerBeat: 24, scrollX: 0, scrollY: 0 });
  editor.sources.clear();
  editor.selection.clear();
}

describe('peak pyramid', () => {
  const scan = (peaks, i0, i1) => {
    let max = i0 < 0 || i1 > peaks.length ? 0 : -Infinity;
    for (let i = Math.max(0, i0); i < Math.min(peaks.length, i1); i++) max = Math.max(max, peaks[i]);
    return max === -Infinity ? 0 : max;
  };

  test('gives exactly the maxima of a plain scan for any range, odd lengths and ranges past the ends', () => {
    const rand = lcg(7);
    for (const length of [1, 2, 3, 17, 64, 1000, 4097]) {
      const peaks = Float32Array.from({ length }, () => rand());
      for (let k = 0; k < 300; k++) {
        const i0 = Math.floor(rand() * (length + 20)) - 10;
        const i1 = i0 + 1 + Math.floor(rand() * length);
        assert.equal(peakMax(peaks, i0, i1), scan(peaks, i0, i1), `length ${length}, bins ${i0}..${i1}`);
      }
    }
  });

  test('a range wholly outside the array counts as silence', () => {
    const peaks = Float32Array.from([0.5, 0.9]);
    assert.deepEqual([peakMax(peaks, 2, 40), peakMax(peaks, -9, 0), peakMax(peaks, 1, 2)], [0, 0, peaks[1]]);
  });
});

describe('waveform columns', () => {
  beforeEach(resetArrangement);

  // At 120 BPM and 24 px per beat a column is 1/48 s, that is 200/48 bins.
  const spikeSource = (atSec, level = 0.5) => {
    const peaks = new Float32Array(2000);
    peaks[Math.round(atSec * 200)] = level;
    return { id: 's', name: 'kick.wav', peaks };
  };
  const columns = (clip, src, x0, x1, W) => {
    const out = new Map();
    forEachWaveColumn(clip, src, clipEnvelope(clip), x0, x1, W, (x, level) => out.set(x, level));
    return out;
  };
  const loudest = (cols) => [...cols].reduce((best, c) => (c[1] > best[1] ? c : best), [-1, -1]);

  test('a peak lands in the column of its time; a reversed clip shows it mirrored', () => {
    const src = spikeSource(1);
    editor.sources.set('s', src);
    const clip = { id: 'c', trackId: 't', sourceId: 's', startBeat: 0, offset: 0, length: 4, gain: 1 };
    state.clips = [clip];
    assert.deepEqual(loudest(columns(clip, src, 0, 192, 1000)), [48, 0.5]);
    // Mirrored, the bin starting at 1 s spans 2.995 .. 3 s, the column left of x 144.
    clip.reverse = true;
    assert.deepEqual(loudest(columns(clip, src, 0, 192, 1000)), [143, 0.5]);
  });

  test('columns cover only the visible part of the clip, scaled by gain and capped at full height', () => {
    const src = spikeSource(3, 0.8);
    editor.sources.set('s', src);
    const clip = { id: 'c', trackId: 't', sourceId: 's', startBeat: 0, offset: 0, length: 8, gain: 2 };
    state.clips = [clip];
    view.scrollX = 100;
    const cols = columns(clip, src, -100, 284, 150);
    assert.deepEqual([Math.min(...cols.keys()), Math.max(...cols.keys()), cols.size], [0, 149, 150]);
    assert.deepEqual(loudest(cols), [44, 1]);
    clip.gain = 0.5;
    assert.deepEqual(loudest(columns(clip, src, -100, 284, 150)), [44, Math.fround(0.8) * 0.5]);
  });

  test('a fade-in scales the waveform by the envelope at the column centre', () => {
    const peaks = new Float32Array(2000).fill(1);
    editor.sources.set('s', { id: 's', name: 'pad.wav', peaks });
    const clip = { id: 'c', trackId: 't', sourceId: 's', startBeat: 0, offset: 0, length: 4, gain: 1, fadeIn: 2, fadeInCurve: 'linear' };
    state.clips = [clip];
    const cols = columns(clip, editor.sources.get('s'), 0, 192, 1000);
    // Column 12 is centred on beat 12.5 / 24, a quarter of the way through the 2-beat fade.
    assert.ok(Math.abs(cols.get(12) - 12.5 / 48) < 1e-12);
    assert.equal(cols.get(100), 1);
  });
});

describe('envelopes for a whole frame', () => {
  beforeEach(resetArrangement);

  test('match each clip\'s own envelope on tracks full of overlaps, ties and nested clips', () => {
    const rand = lcg(11);
    const curves = ['fast', 'linear', 'slow', undefined];
    for (let round = 0; round < 20; round++) {
      state.clips = Array.from({ length: 40 }, (_, i) => ({
        id: `c${i}`,
        trackId: `t${i % 3}`,
        sourceId: 'none',
        startBeat: Math.floor(rand() * 40) / 2,
        offset: 0,
        length: 0.25 + Math.floor(rand() * 16) / 4,
        gain: 1,
        fadeIn: rand() < 0.3 ? rand() * 3 : 0,
        fadeOut: rand() < 0.3 ? rand() * 3 : 0,
        fadeInCurve: curves[Math.floor(rand() * 4)],
        fadeOutCurve: curves[Math.floor(rand() * 4)],
      }));
      const batch = trackEnvelopes(state.clips);
      for (const clip of state.clips) assert.deepEqual(batch.get(clip), clipEnvelope(clip), `round ${round}, ${clip.id}`);
    }
  });
});

describe('grid and ruler steps', () => {
  beforeEach(resetArrangement);

  test('the grid step is the first at least minPx wide, and lines run from the left edge to W', () => {
    const cases = [
      // pxPerBeat, minPx, step
      [40, 10, 0.25], [39, 10, 0.5], [10, 10, 1], [9, 10, 4], [2.5, 10, 4], [2.4, 10, 8], [0.1, 10, 64], [0.01, 10, 64], [16, 8, 0.5],
    ];
    for (const [ppb, minPx, step] of cases) {
      view.pxPerBeat = ppb;
      assert.equal(gridLines(1000, minPx).step, step, `${ppb} px per beat`);
    }
    view.pxPerBeat = 24;
    view.scrollX = 100;
    const { step, beats } = gridLines(200, 10);
    assert.deepEqual([step, beats[0], beats.at(-1)], [0.5, 4, 12.5]);
    view.scrollX = 0;
    assert.equal(gridLines(200, 10).beats[0], 0, 'no negative beats');
  });

  test('bar numbers every 1, 2, 4 … bars, at least 44 px apart', () => {
    for (const [ppb, step] of [[11, 1], [10.9, 2], [1, 16], [0.02, 128]]) {
      view.pxPerBeat = ppb;
      assert.equal(barLabelStep(), step, `${ppb} px per beat`);
    }
  });

  test('after a change from 120 to 60 BPM the time step fits 56 px at 60 BPM and ticks stay even in seconds', () => {
    state.tempos = [{ id: 'tc1', beat: 8, bpm: 60 }];
    view.pxPerBeat = 20; // 40 px a second at 120 BPM, 20 at 60
    const { major, minor, ticks } = timeTicks(400);
    assert.deepEqual([major, minor], [5, 2.5]);
    const xs = ticks.map((t) => t.x);
    assert.deepEqual(xs.slice(0, 4), [0, 100, 180, 230], '2.5 s take 100 px at 120 BPM, 50 px at 60 BPM');
    assert.deepEqual(ticks.filter((t) => t.major).map((t) => t.s), [0, 5, 10, 15]);
  });

  test('time labels', () => {
    const cases = [[65, 10, '1:05'], [7.5, 0.5, '0:07.5'], [0, 0.5, '0:00.0'], [600, 120, '10:00']];
    for (const [s, major, text] of cases) assert.equal(timeLabel(s, major), text);
  });
});

describe('flags on the ruler', () => {
  beforeEach(resetArrangement);
  const measure = (text) => 6 * [...text].length;

  test('markers numbered in beat order, then the start tempo, tempo changes and regions, with their boxes', () => {
    state.markers = [{ id: 'm1', beat: 16, name: 'Chorus' }, { id: 'm2', beat: 4, name: '' }];
    state.tempos = [{ id: 't2', beat: 32, bpm: 100, ramp: true }, { id: 't1', beat: 16, bpm: 127.5 }];
    state.regions = [{ id: 'r1', beat: 8, endBeat: 8.2, name: 'Intro' }, { id: 'r2', beat: 0, endBeat: 4, name: 'A' }];
    const boxes = flagBoxes(measure);
    assert.deepEqual(boxes.map((b) => [b.kind, b.label]), [
      ['marker', '1'], ['marker', '2 Chorus'], ['tempo0', '♩ 120'], ['tempo', '♩ 127.5'], ['tempo', '↘ 100'], ['region', 'Intro'], ['region', 'A'],
    ]);
    assert.deepEqual(boxes.map((b) => [b.x0, b.x1, b.y0, b.y1]), [
      [96, 112, 0, 16], [384, 442, 0, 16], [0, 40, 16, 32], [384, 436, 16, 32], [768, 808, 16, 32], [192, 204, 32, 48], [0, 96, 32, 48],
    ]);
    assert.deepEqual(boxes[2].obj, { beat: 0, bpm: 120, base: true });
    assert.deepEqual(sortedMarkers().map((m) => m.id), ['m2', 'm1']);
  });

  test('a gradual change shows which way the tempo moves from the flag before it', () => {
    const cases = [[100, 120, true, '↗ 120'], [120, 100, true, '↘ 100'], [100, 100, true, '♩ 100'], [100, 120, false, '♩ 120']];
    for (const [from, to, ramp, label] of cases) {
      state.bpm = from;
      state.tempos = [{ id: 't1', beat: 8, bpm: to, ramp }];
      assert.equal(flagBoxes(measure)[1].label, label);
    }
  });

  test('tempos are written with at most two decimals and no trailing zeros', () => {
    for (const [v, text] of [[128, '128'], [127.5, '127.5'], [99.333, '99.33'], [99.999, '100']]) assert.equal(fmtBpm(v), text);
  });
});

describe('rows, lane edges and labels', () => {
  beforeEach(resetArrangement);

  test('only rows that meet the canvas are drawn', () => {
    state.tracks = [{ id: 'a' }, { id: 'b', height: 48 }, { id: 'c' }, { id: 'd' }];
    view.scrollY = 110;
    const rows = visibleRows(140);
    assert.deepEqual([...rows.values()].map((r) => [r.track.id, r.index, r.y, r.h]), [['b', 1, -6, 48], ['c', 2, 42, 104]]);
  });

  test('a lane edge is hit within 3 px of a track bottom', () => {
    state.tracks = [{ id: 'a' }, { id: 'b', height: 60 }];
    for (const [y, index] of [[100, -1], [101, 0], [107, 0], [108, -1], [164, 1], [161, 1], [168, -1]]) assert.equal(laneEdgeAt(y), index, `y ${y}`);
  });

  test('a clip label adds tempo, key, pitch and direction after the file name', () => {
    state.bpm = 124;
    editor.sources.set('s', { id: 's', name: 'song.mp3', bpm: 128, beatmatch: true, key: { pc: 9, mode: 'minor' } });
    const clip = { id: 'c', trackId: 't', sourceId: 's', startBeat: 0, offset: 0, length: 4, gain: 1, pitch: 3, reverse: true };
    assert.equal(clipLabel(clip, editor.sources.get('s')), 'song  ·  128→124 BPM (96.9%)  ·  5A Cm  ·  +3 st  ·  ◀ reversed');
    // A decoded song in the arrangement whose stretched copy is not made yet.
    editor.stretchMode = 'pitch';
    Object.assign(editor.sources.get('s'), { buffer: { numberOfChannels: 2, sampleRate: 44100, length: 44100 * 60, duration: 60 }, stretches: new Map() });
    state.clips = [clip];
    clip.reverse = false;
    assert.match(clipLabel(clip, editor.sources.get('s')), /\(96\.9%\) …  ·  5A/);
    editor.sources.get('s').buffer = null;
    state.bpm = 128;
    clip.pitch = -2;
    clip.reverse = false;
    assert.equal(clipLabel(clip, editor.sources.get('s')), 'song  ·  6A Gm  ·  -2 st');
    assert.equal(clipLabel(clip, undefined), '(missing)  ·  -2 st');
  });

  test('colours with opacity', () => {
    assert.equal(hexA('#4fb3ff', 0.36), 'rgba(79,179,255,0.36)');
  });
});
