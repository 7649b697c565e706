// The Beatmapper's map: the built page's modules, whose beat follower runs on the WebAssembly core.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import * as sig from '../support/beat-signals.js';
import { installDomFakes } from '../support/dom-fakes.js';

const app = '../../../page/app/';
const { editor, state } = await import(app + 'arrange/model.js');
const { undo, undoStack, clearHistory } = await import(app + 'arrange/undo.js');
const { srcBeatAt } = await import(app + 'arrange/source-timing.js');
const {
  appliedTiming, barAnchors, infoText, isSteady, lineUpShift, mapTiming, provisionalAnchor, timeOfBeat, beatAtTime, placeView,
} = await import(app + 'beatmapper/beatmap.js');
const { applyBeatMap, followDrift, makeSteady } = await import(app + 'beatmapper/beatmap-apply.js');
const { cacheKey } = await import(app + 'library/analysis-cache.js');
const { bm } = await import(app + 'beatmapper/beatmap.js');
const { dragBarTo } = await import(app + 'beatmapper/mouse.js');
const { barTimesBetween, drawnMap, isPinnedBar } = await import(app + 'beatmapper/drawn-map.js');

const near = (actual, expected, tolerance, message) => assert.ok(Math.abs(actual - expected) <= tolerance, `${message ?? ''} ${actual} vs ${expected}`);
const page = installDomFakes();
// The arrangement finds a song's stems through its port, as in the editor.
const { fillHooks } = await import(app + 'hooks.js');
fillHooks({ stemDir: (await import(app + 'library/stem-timing.js')).stemDir });

const RATE = 8000;
function buffer(samples) {
  return { numberOfChannels: 1, sampleRate: RATE, duration: samples.length / RATE, length: samples.length, getChannelData: () => samples };
}

describe('the map being edited', () => {
  test('the provisional second anchor sits whole bars later, 1 to 8 of them, a bar short of the end', () => {
    const cases = [
      // first anchor time, duration, beat length, expected anchor
      [0.42, 200, 0.5, { t: 16.42, beat: 32 }],
      [0.5, 10, 0.5, { t: 6.5, beat: 12 }],
      [0.5, 3, 0.5, { t: 2.5, beat: 4 }],
      [1, 60, 0.6, { t: 20.2, beat: 32 }],
    ];
    for (const [t, duration, len, expected] of cases) {
      const got = provisionalAnchor({ t, beat: 0 }, duration, len, 4);
      near(got.t, expected.t, 1e-9, `${duration} s`);
      assert.equal(got.beat, expected.beat);
    }
  });

  test('information texts for one, two and more anchors', () => {
    assert.equal(infoText([{ t: 0.42, beat: 0 }], 123.456), 'Downbeat at 0:00.420 · tempo guess 123.46 BPM');
    assert.equal(infoText([{ t: 1, beat: 0 }, { t: 17.1, beat: 32 }], 120), 'Steady tempo: 119.25 BPM');
    const drifting = [{ t: 0, beat: 0 }, { t: 2, beat: 4 }, { t: 3.9, beat: 8 }, { t: 6, beat: 12 }];
    assert.equal(infoText(drifting, 120), 'Drifting tempo: 114.3–126.3 BPM · 4 bars mapped');
  });

  test('a bar dragged before the first anchor stays second, and the map still reads in time order', () => {
    const timing = mapTiming([{ t: 10, beat: 0 }, { t: 2, beat: -16 }], 120);
    assert.equal(timing.bpm, 120);
    near(timeOfBeat(timing, -8), 6, 1e-9);
    near(beatAtTime(timing, 12), 4, 1e-9);
    const one = mapTiming([{ t: 0.7, beat: 0 }], 100);
    near(timeOfBeat(one, 5), 3.7, 1e-9);
  });

  test('the steady test allows 8 ms off the straight line, and bar anchors keep the last beat followed', () => {
    const line = [0, 4, 8, 12].map((beat) => ({ t: 1 + beat * 0.5, beat }));
    assert.equal(isSteady(line), true);
    line[2].t += 0.0079;
    assert.equal(isSteady(line), true);
    line[2].t += 0.0002;
    assert.equal(isSteady(line), false);
    const path = { first: -5, times: Array.from({ length: 12 }, (_, i) => i * 0.5) };
    assert.deepEqual(barAnchors(path, 4).map((a) => a.beat), [-4, 0, 4, 6]);
  });

  test('applying sorts the anchors, rounds their times and takes the average tempo', () => {
    const got = appliedTiming([{ t: 33.0000049, beat: 64 }, { t: 1, beat: 0 }]);
    assert.deepEqual(got.beatMap, [{ t: 1, beat: 0 }, { t: 33, beat: 64 }]);
    assert.equal(got.bpm, 120);
    near(got.firstBeat, 1, 1e-12);
  });

  test('lining up takes the shortest shift to a bar line, a bar later when the start would be negative', () => {
    const cases = [
      // file beat at the clip's offset, clip start, shift
      [3.5, 0.5, 3], [9, 8.2, 0.8], [6.5, 8, -1.5], [10, 4, -2], [2, 4, -2], [4, 0, 0], [1, 0.5, 0.5], [-1, 1, 2],
    ];
    for (const [fileBeat, start, r] of cases) near(lineUpShift(fileBeat, start, 4), r, 1e-12, `${fileBeat} at ${start}`);
  });

  test('the view stays inside the file', () => {
    const view = { start: 0, span: 6 };
    placeView(view, -3, 6, 100);
    assert.deepEqual(view, { start: 0, span: 6 });
    placeView(view, 98, 6, 100);
    assert.deepEqual(view, { start: 94, span: 6 });
    placeView(view, 10, 0.01, 100);
    assert.equal(view.span, 0.25);
    placeView(view, 10, 500, 100);
    assert.deepEqual(view, { start: 0, span: 100 });
  });
});

describe('following drift through the file', () => {
  const bm = (samples, anchors, bpm = 120) => ({ src: { id: 's' }, buf: buffer(samples), anchors, bpm });

  test('a steady click track keeps two anchors and says so', () => {
    const audio = sig.clickTrack(120, 0.5, 40, RATE);
    const state = bm(audio, [{ t: 0.5, beat: 0 }, { t: 16.5, beat: 32 }]);
    assert.equal(followDrift(state), 'The tempo is steady — no drift found');
    assert.equal(state.anchors.length, 2);
    near(state.anchors[0].t, 0.5, 0.01);
    near(60 * (state.anchors[1].beat - state.anchors[0].beat) / (state.anchors[1].t - state.anchors[0].t), 120, 0.1);
  });

  test('a drifting click track gets an anchor on every bar, each on the played downbeat', () => {
    const played = sig.beatTimes(0.5, 59.5, (t) => 120 * (1 + 0.04 * Math.sin((2 * Math.PI * t) / 30)));
    const audio = sig.clickTrackAt(played, 60, RATE);
    const state = bm(audio, [{ t: played[0], beat: 0 }, { t: played[16], beat: 16 }]);
    const message = followDrift(state);
    const bars = state.anchors.filter((a) => a.beat % 4 === 0);
    assert.equal(message, `Mapped ${state.anchors.length} bars. Play from a few places to check.`);
    assert.ok(bars.length >= Math.floor((played.length - 1) / 4), `${bars.length} bars`);
    for (const a of bars) near(a.t, played[a.beat], 0.015, `bar at beat ${a.beat}`);
    makeSteady(state);
    assert.equal(state.anchors.length, 2);
  });

  test('a file too short to follow keeps its anchors', () => {
    const anchors = [{ t: 0.1, beat: 0 }];
    const state = bm(new Float32Array(RATE * 0.3), anchors);
    assert.equal(followDrift(state), 'The song is too short to follow');
    assert.equal(state.anchors, anchors);
  });
});

describe('applying the map', () => {
  beforeEach(() => {
    Object.assign(state, { bpm: 100, beatsPerBar: 4, tracks: [{ id: 't1' }], tempos: [], markers: [], regions: [] });
    editor.sources.clear();
    // Each song has a stretched copy that its new timing leaves unneeded.
    const copies = () => ({ stretches: new Map([['unneeded', []]]), stretchPending: new Set() });
    const song = { id: 'song', name: 'song.wav', bpm: 118, firstBeat: 0.2, beatmatch: false, markA: 4, stemOf: 'stems/Song', ...copies() };
    const stem = { id: 'stem', name: 'vocals.wav', bpm: 118, firstBeat: 0.2, beatmatch: true, stemOf: 'stems/Song', ...copies() };
    const other = { id: 'other', name: 'other.wav', bpm: 90, firstBeat: 0, beatmatch: true, ...copies() };
    for (const s of [song, stem, other]) editor.sources.set(s.id, s);
    page.storage.clear();
    state.clips = [
      { id: 'a', trackId: 't1', sourceId: 'song', startBeat: 0.5, offset: 2.75, length: 10 },
      { id: 'b', trackId: 't1', sourceId: 'stem', startBeat: 9, offset: 1, length: 10 },
      { id: 'c', trackId: 't1', sourceId: 'other', startBeat: 5.3, offset: 0, length: 10 },
    ];
    clearHistory();
  });

  test('the file takes the sorted map, its clips and its stems\' clips land on bars, the project tempo in the same undo step', () => {
    // 120 BPM from 1 s: the song clip's offset 2.75 s is the file's beat 3.5.
    const anchors = [{ t: 33, beat: 64 }, { t: 1, beat: 0 }];
    const msg = applyBeatMap({ src: editor.sources.get('song'), anchors }, { lineUp: true, projectTempo: true });
    const song = editor.sources.get('song');
    assert.equal(msg, 'Beat map applied — 120 BPM');
    assert.deepEqual(song.beatMap, [{ t: 1, beat: 0 }, { t: 33, beat: 64 }]);
    assert.deepEqual([song.bpm, song.firstBeat, song.markA, song.beatmatch], [120, 1, null, true]);
    const start = (id) => state.clips.find((c) => c.id === id).startBeat;
    near(start('a'), 3.5, 1e-9, 'clip of the file');
    // The stem takes the song's timing, and its clip lands on a bar of it too.
    assert.deepEqual(editor.sources.get('stem').beatMap, song.beatMap);
    const stemBeat = srcBeatAt(editor.sources.get('stem'), 1);
    near((stemBeat - start('b')) % 4, 0, 1e-9, 'clip of the stem');
    assert.equal(start('c'), 5.3);
    assert.equal(state.bpm, 120);
    assert.equal(undoStack.length, 1);
    // The new timing is in the analysis cache and the song's unneeded copy is gone.
    assert.equal(JSON.parse(page.storage.get(cacheKey(song))).bpm, 120);
    assert.deepEqual([song.stretches.has('unneeded'), editor.sources.get('other').stretches.has('unneeded')], [false, true]);
    undo();
    assert.equal(state.bpm, 100);
    assert.equal(editor.sources.get('song').beatMap ?? null, null);
    near(state.clips.find((c) => c.id === 'a').startBeat, 0.5, 1e-12);
  });

  test('many anchors report the bars, the boxes off leave clips and tempo alone, and fewer than two anchors apply nothing', () => {
    const anchors = [{ t: 1, beat: 0 }, { t: 3, beat: 4 }, { t: 5.1, beat: 8 }];
    const msg = applyBeatMap({ src: editor.sources.get('song'), anchors }, { lineUp: false, projectTempo: false });
    assert.equal(msg, 'Beat map applied — 3 bars follow the song\'s drift');
    assert.equal(state.clips[0].startBeat, 0.5);
    assert.equal(state.bpm, 100);
    assert.equal(applyBeatMap({ src: editor.sources.get('song'), anchors: [{ t: 1, beat: 0 }] }), null);
    assert.equal(undoStack.length, 1);
  });
});

describe('dragging a bar line', () => {
  const setUp = (step, anchors) => Object.assign(bm, { step, anchors: anchors.map((a) => ({ ...a })), bpm: 120, buf: buffer(new Float32Array(RATE * 60)) });
  const two = [{ t: 1, beat: 0 }, { t: 17, beat: 32 }];

  test('step 1 and a lone downbeat move the whole grid', () => {
    setUp(1, two);
    assert.equal(dragBarTo(8, 5.5), true);
    assert.deepEqual(bm.anchors, [{ t: 1.5, beat: 0 }, { t: 17.5, beat: 32 }]);
    setUp(3, [{ t: 1, beat: 0 }]);
    assert.equal(dragBarTo(4, 3.25), true);
    assert.deepEqual(bm.anchors, [{ t: 1.25, beat: 0 }]);
  });

  test('step 2: the first anchor\'s bar moves the grid, any other becomes the second anchor unless faster than 400 BPM or crossing', () => {
    setUp(2, two);
    assert.equal(dragBarTo(0, 1.25), true);
    assert.deepEqual(bm.anchors, [{ t: 1.25, beat: 0 }, { t: 17.25, beat: 32 }]);
    setUp(2, two);
    assert.equal(dragBarTo(16, 8.8), false);
    assert.deepEqual(bm.anchors, [{ t: 1, beat: 0 }, { t: 8.8, beat: 16 }]);
    setUp(2, two);
    dragBarTo(-8, -3);
    assert.deepEqual(bm.anchors, [{ t: 1, beat: 0 }, { t: -3, beat: -8 }], 'a bar before the first comes second');
    for (const [beat, t] of [[16, 3.4], [16, 0.5], [-8, 2]]) {
      setUp(2, two);
      dragBarTo(beat, t);
      assert.deepEqual(bm.anchors, two, `bar ${beat} to ${t} s is ignored`);
    }
  });

  test('steps 3 and 4 pin the bar between its neighbours, replacing an anchor of that bar', () => {
    const three = [{ t: 1, beat: 0 }, { t: 9, beat: 16 }, { t: 17, beat: 32 }];
    setUp(3, three);
    dragBarTo(8, 5.1);
    assert.deepEqual(bm.anchors.map((a) => a.beat), [0, 8, 16, 32]);
    setUp(4, three);
    dragBarTo(8, 12);
    assert.ok(Math.abs(bm.anchors[1].t - 8.95) < 1e-9, 'kept 0.05 s before the next anchor');
    setUp(3, three);
    dragBarTo(16, 9.3);
    assert.deepEqual(bm.anchors, [{ t: 1, beat: 0 }, { t: 9.3, beat: 16 }, { t: 17, beat: 32 }]);
    setUp(3, three);
    dragBarTo(36, 70);
    assert.deepEqual(bm.anchors.at(-1), { t: 60, beat: 36 }, 'within the file');
  });
});

describe('the map as the Beatmapper draws it', () => {
  test('bar times and pins come from the kept bars inside the file and from the map beyond it; any change of the anchors makes the map anew', () => {
    const anchors = [{ t: 1, beat: 0 }, { t: 9, beat: 16 }, { t: 17.5, beat: 32 }, { t: -3, beat: -8 }];
    Object.assign(bm, { anchors, bpm: 120, buf: buffer(new Float32Array(RATE * 30)) });
    const map = drawnMap();
    assert.equal(drawnMap(), map, 'kept while nothing changes');
    const timing = mapTiming(bm.anchors, bm.bpm);
    for (const [first, last] of [[0, 32], [4, 30], [-8, 44], [-40, 90], [8, 7]]) {
      const expected = [];
      for (let beat = first; beat <= last; beat += 4) expected.push(timeOfBeat(timing, beat));
      const times = barTimesBetween(map, first, last);
      assert.equal(times.length, expected.length, `bars ${first} to ${last}`);
      times.forEach((t, i) => near(t, expected[i], 1e-9, `bar ${first + 4 * i}`));
    }
    const pinned = [-12, -8, -4, 0, 4, 16, 32, 36, 80].filter((beat) => isPinnedBar(map, beat));
    assert.deepEqual(pinned, [-8, 0, 16, 32], 'the bar before the file too');
    bm.anchors[1].t = 8;
    assert.notEqual(drawnMap(), map, 'an anchor moved in place');
    assert.deepEqual(barTimesBetween(drawnMap(), 16, 16), [8]);
    const moved = drawnMap();
    bm.anchors = bm.anchors.filter((a) => a.beat !== 16);
    assert.deepEqual(barTimesBetween(drawnMap(), 16, 16), [9.25], 'a bar unpinned');
    assert.equal(isPinnedBar(drawnMap(), 16), false);
    assert.notEqual(drawnMap(), moved);
  });
});
