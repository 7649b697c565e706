import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { fillHooks } from '../../../page/app/hooks.js';
import { editor, state } from '../../../page/app/arrange/model.js';
import { addTap, alignSourceTimeToGrid, measuredTempo, nudgeBeats, tapLabel, tappedBpm } from '../../../page/app/arrange/beat-fixes.js';
import { clipBeatAt, clipSrcAt } from '../../../page/app/arrange/source-timing.js';
import { undoStack } from '../../../page/app/arrange/undo.js';
import { beatClip, markBeat, measureTempo, nudgeClips, redetect, tapTempo } from '../../../page/app/library/beat-tools.js';
import { cacheKey } from '../../../page/app/library/analysis-cache.js';
import { ui } from '../../../page/app/ui/ui.js';
import { assertOneUndoStep, assertRefused, clip, clipById, freshArrangement, messages, page, select } from '../support/arrangement-fixture.js';
import { manualClock } from '../support/manual-clock.js';

const bravo = () => editor.sources.get('b.wav');
// The beat-matched 120 BPM song with its first beat at 0.5 s: 15 s of it from beat 0 (to beat 30), 10 s from beat 40.
function withSong(fields = {}) {
  freshArrangement({ clips: [clip('c1', 't1', 0, 15, { sourceId: 'b.wav' }), clip('c2', 't2', 40, 10, { sourceId: 'b.wav' })] });
  // A stretched copy made for the old timing, which a new timing leaves unneeded.
  Object.assign(bravo(), { stretches: new Map([['old timing', []]]), stretchPending: new Set() }, fields);
  select('c1');
  page.storage.clear();
}
// The new timing is in the analysis cache and the copies stretched for the old one are gone.
function assertTimingReached() {
  const src = bravo();
  const cached = JSON.parse(page.storage.get(cacheKey(src)));
  assert.deepEqual([cached.bpm, cached.firstBeat], [src.bpm, src.firstBeat]);
  assert.equal(src.stretches.has('old timing'), false);
}

describe('the maths of the beat tools', () => {
  test('whole bars between two marks give the tempo', () => {
    const cases = [
      // seconds between the marks, guessed tempo, bars, tempo
      [16.1, 119, 8, 119.255], [8, 120, 4, 120], [2, 0, 1, 120], [1, 20, 1, 240], [30, 90, 11, 88],
    ];
    for (const [dt, guess, bars, bpm] of cases) assert.deepEqual(measuredTempo(dt, guess, 4), { bars, bpm }, `${dt} s at ${guess}`);
  });

  test('taps: tempo from 4 taps, a new series after 2 s, only the last 17 count', () => {
    const taps = [];
    for (const t of [0, 500, 1000]) addTap(taps, t);
    assert.equal(tappedBpm(taps), null);
    assert.equal(tapLabel(taps), 'Tap (3/4)');
    addTap(taps, 1500);
    assert.equal(tappedBpm(taps), 120);
    assert.equal(tapLabel(taps), 'Tap: 120');
    addTap(taps, 4000);
    assert.deepEqual([taps, tapLabel(taps)], [[4000], 'Tap (1/4)']);
    // A slow start is forgotten once 17 newer taps are in: 16 intervals of 400 ms.
    const series = [0, 1900];
    for (let i = 1; i <= 17; i++) series.push(1900 + 400 * i);
    const kept = [];
    for (const t of series) addTap(kept, t);
    assert.equal(kept.length, 17);
    assert.equal(tappedBpm(kept), 150);
    // An interval of exactly 2000 ms still continues the series.
    assert.equal(addTap([0], 2000).length, 2);
    assert.equal(tappedBpm([0, 333, 667, 1000]), 180);
    assert.equal(tappedBpm([0, 700, 1400, 2101]), 85.7);
  });

  test('a nudge is milliseconds at the tempo where the clip starts', () => {
    assert.ok(Math.abs(nudgeBeats(10, 90) - 0.015) < 1e-12);
    assert.ok(Math.abs(nudgeBeats(-1, 120) + 0.002) < 1e-12);
  });

  test('a source time lands on the nearest whole beat, later by whole beats when the start would be negative', () => {
    withSong();
    const c = clipById('c1');
    c.startBeat = 2.3;
    const beat = alignSourceTimeToGrid(c, 10.3);
    assert.equal(beat, 23);
    assert.ok(Math.abs(clipBeatAt(c, 10.3) - 23) < 1e-9);
    c.startBeat = 0.1;
    // 0.5 s is the file's beat 0, a beat after the clip's start: it would go back to 1, then on.
    c.offset = 0.55;
    const at = alignSourceTimeToGrid(c, 0.5);
    assert.ok(c.startBeat >= 0);
    assert.ok(Math.abs(clipBeatAt(c, 0.5) - at) < 1e-9 && Number.isInteger(at));
  });
});

describe('the beat tools on the arrangement', () => {
  beforeEach(() => withSong());

  test('the clip the tools work on holds the playhead, else it is the first selected', () => {
    select('c1', 'c2');
    assert.equal(beatClip(45).id, 'c2');
    assert.equal(beatClip(25).id, 'c1');
    assert.equal(beatClip(100).id, 'c1');
    select();
    assert.equal(beatClip(30), null);
  });

  test('marking at 10.3 s of a 120 BPM song: first beat 0.3, the clip moved so 10.3 s is on a beat, one undo step', () => {
    editor.playhead = 20.6;
    assert.ok(Math.abs(clipSrcAt(clipById('c1'), 20.6) - 10.3) < 1e-9);
    bravo().beatMap = [{ t: 0.5, beat: 0 }, { t: 30.5, beat: 60 }];
    assertOneUndoStep(() => markBeat());
    const src = bravo();
    assert.ok(Math.abs(src.firstBeat - 0.3) < 1e-9);
    assert.ok(Math.abs(src.markA - 10.3) < 1e-9);
    assert.equal(src.beatMap, null);
    assert.ok(Math.abs(clipById('c1').startBeat - 0.4) < 1e-9);
    assert.ok(Math.abs(editor.playhead - 21) < 1e-9);
    assert.ok(Math.abs(clipBeatAt(clipById('c1'), 10.3) - 21) < 1e-9);
    assertTimingReached();
    assert.equal(messages.at(-1), 'Downbeat marked. Now put the playhead on a downbeat a few bars later and press Shift+D.');
  });

  test('refusals show their message and take no undo step', () => {
    const cases = [
      [() => { select(); }, markBeat, 'Select a clip and put the playhead on a beat inside it'],
      [() => { editor.playhead = 200; }, markBeat, 'Select a clip and put the playhead on a beat inside it'],
      [() => { bravo().bpm = 0; }, markBeat, 'Enter or tap a tempo first'],
      [() => { select(); }, measureTempo, 'Select a clip first'],
      [() => { bravo().markA = 10.3; editor.playhead = 20.6 + 1.8; }, measureTempo, 'Move at least a second away from the first mark'],
      [() => { bravo().markA = 10; bravo().detectedBpm = 0; }, () => redetect(bravo()), 'No tempo was detected for this file'],
    ];
    for (const [arrange, run, message] of cases) {
      withSong();
      editor.playhead = 20.6;
      arrange();
      assertRefused(run, message);
    }
    withSong();
    editor.playhead = 20.6;
    assertRefused(measureTempo);
    assert.match(messages[0], /downbeat/i);
  });

  test('measuring 16.1 s after the mark at a 119 BPM guess sets 119.255 BPM over 8 bars', () => {
    Object.assign(bravo(), { beatmatch: false, bpm: 119, markA: 2 });
    editor.playhead = 36.2; // unmatched: 18.1 s into the file
    assertOneUndoStep(() => measureTempo());
    const src = bravo();
    assert.equal(src.bpm, 119.255);
    assert.ok(Math.abs(src.firstBeat - (2 % (60 / 119.255))) < 1e-9);
    assert.equal(src.markA, 2);
    assert.equal(messages.at(-1), 'Tempo measured: 119.255 BPM (8 bars between your marks)');
    assertTimingReached();
  });

  test('a measured tempo outside 20..400 BPM is refused', () => {
    Object.assign(bravo(), { beatmatch: false, bpm: 400, markA: 2 });
    editor.playhead = 6; // 1 s after the mark: two bars at the guess, 480 BPM
    assertRefused(measureTempo);
    assert.match(messages[0], /480 BPM is outside 20–400 BPM/);
    assert.equal(bravo().bpm, 400);
  });

  test('nudging moves every selected clip, never before 0; nothing selected, nothing done', () => {
    state.bpm = 90;
    select('c1', 'c2');
    assertOneUndoStep(() => nudgeClips(10));
    assert.ok(Math.abs(clipById('c2').startBeat - 40.015) < 1e-9);
    assert.ok(Math.abs(clipById('c1').startBeat - 0.015) < 1e-9);
    nudgeClips(-100);
    assert.equal(clipById('c1').startBeat, 0);
    select();
    const depth = undoStack.length;
    nudgeClips(10);
    assert.equal(undoStack.length, depth);
  });

  test('auto-detect brings back the detected tempo and beat and drops the mark and map', () => {
    Object.assign(bravo(), { bpm: 97, firstBeat: 0.1, detectedBpm: 124, detectedFirstBeat: 0.21, markA: 3, beatMap: [{ t: 0, beat: 0 }, { t: 1, beat: 2 }] });
    redetect(bravo());
    const { bpm, firstBeat, markA, beatMap } = bravo();
    assert.deepEqual({ bpm, firstBeat, markA, beatMap }, { bpm: 124, firstBeat: 0.21, markA: null, beatMap: null });
    assertTimingReached();
  });
});

const clock = manualClock();
const tick = (ms) => clock.tick(ms);

describe('tap tempo', () => {
  beforeEach(() => {
    withSong();
    clock.install();
  });
  afterEach(() => clock.uninstall());

  test('four taps 500 ms apart set 120 BPM when the taps stop for 1.5 s; the button counts them', () => {
    page.shown.texts.delete('#tapTempo');
    bravo().bpm = 100;
    for (const t of [0, 500, 1000, 1500]) tapTempo(t);
    assert.deepEqual(page.shown.texts.get('#tapTempo'), ['Tap (1/4)', 'Tap (2/4)', 'Tap (3/4)', 'Tap: 120']);
    tick(1499);
    assert.equal(bravo().bpm, 100);
    tick(1);
    assert.equal(bravo().bpm, 120);
    assert.equal(messages.at(-1), 'Tempo set to 120 BPM by tapping');
    assert.equal(undoStack.length, 1);
  });

  test('too few taps redraw the panel; without a clip or library file tapping asks for one', () => {
    let drawn = 0;
    fillHooks({ renderProps: () => { drawn++; } });
    tapTempo(0);
    tapTempo(400);
    tick(1500);
    assert.equal(drawn, 1);
    assert.equal(undoStack.length, 0);
    select();
    assertRefused(() => tapTempo(5000), 'Select a clip or library file, then tap along');
    ui.activeLibId = bravo().id;
    for (const t of [6000, 6250, 6500, 6750]) tapTempo(t);
    tick(1500);
    assert.equal(bravo().bpm, 240);
    ui.activeLibId = null;
  });
});
