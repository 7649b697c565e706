// Placing a take: parts of clips, cleared ranges, and the arithmetic of skip, start and passes.
import { beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { chooseTakeTrack, dropTakeTrack, placeTake, placingTrack, useTakeForRegion } from '../../../page/app/arrange/take-placing.js';
import { trackById } from '../../../page/app/arrange/tracks.js';
import { undoStack } from '../../../page/app/arrange/undo.js';
import { punchedInText, SAVED_SUFFIX, takesRecordedText } from '../../../page/app/audio/take-messages.js';
import { clipEnd } from '../../../page/app/arrange/source-timing.js';
import { clearRegion, clipPart } from '../../../page/app/arrange/take-regions.js';
import { completePasses, takeStart } from '../../../page/app/arrange/take-timing.js';
import { assertOneUndoStep, assertRefused, clip, freshArrangement, messages } from '../support/arrangement-fixture.js';

// An unmatched second lasts two beats at 120 BPM.
beforeEach(() => freshArrangement());

const spans = (trackId) => state.clips.filter((c) => c.trackId === trackId)
  .map((c) => [c.startBeat, +clipEnd(c).toFixed(6), +c.offset.toFixed(6)]).sort((x, y) => x[0] - y[0]);

test('a part of a clip: inside both, with short fades and no point lines', () => {
  const whole = clip('c1', 't1', 4, 4, { offset: 1, gainPts: [{ t: 0, v: 1 }], panPts: [{ t: 0, v: 0 }], fadeIn: 1 });
  const part = clipPart(whole, 6, 10, { trackId: 't2' });
  assert.notEqual(part.id, 'c1');
  assert.deepEqual([part.trackId, part.startBeat, part.offset, part.length, part.fadeIn, part.fadeOut], ['t2', 6, 2, 2, 0.03, 0.03]);
  assert.equal('gainPts' in part || 'panPts' in part, false);
  assert.deepEqual([clipPart(whole, 0, 6).startBeat, clipPart(whole, 0, 6).length], [4, 1], 'cut to the clip');
  assert.equal(clipPart(whole, 12, 20), null, 'outside');
  assert.equal(clipPart(whole, 11.99, 20), null, 'shorter than 1/64 beat');
});

test('clearing a range splits the clips across its edges and removes what lies within', () => {
  state.clips = [clip('a', 't1', 2, 2), clip('b', 't1', 7, 0.5), clip('c', 't1', 9, 2), clip('d', 't2', 2, 6), clip('e', 't1', 4, 3)];
  clearRegion('t1', 4, 10);
  assert.deepEqual(spans('t1'), [[2, 4, 0], [10, 13, 0.5]]);
  assert.deepEqual(spans('t2'), [[2, 14, 0]], 'other tracks untouched');
});

test('skip and start: count-in cut off, latency moved earlier, a late capture placed later', () => {
  const rate = 48000;
  const cases = [
    // 2 bars of count-in at 120 BPM: playback begins 4 s after the capture
    [{ startAt: 10, latency: 0, t0: 14, b0: 8 }, { recStart: 10, skip: 192000, lead: 0, startBeat: 8 }],
    // 20 ms of latency: 20 ms more is cut, the take still starts at the playhead
    [{ startAt: 10, latency: 0.02, t0: 10.5, b0: 0 }, { recStart: 9.98, skip: 24960, lead: 0, startBeat: 0 }],
    // the capture began 0.25 s after playback: nothing cut, half a beat later
    [{ startAt: 10.25, latency: 0, t0: 10, b0: 4 }, { recStart: 10.25, skip: 0, lead: 0, startBeat: 4.5 }],
    // a loop take begins with its first pass: silence stands for the 0.25 s before the capture
    [{ startAt: 10.25, latency: 0, t0: 10, b0: 4, passes: [10] }, { recStart: 10.25, skip: 0, lead: 12000, startBeat: 4 }],
    [{ startAt: 10, latency: 0.02, t0: 10.5, b0: 4, passes: [10.5] }, { recStart: 9.98, skip: 24960, lead: 0, startBeat: 4 }],
  ];
  for (const [take, expected] of cases) {
    const got = takeStart(take, rate);
    assert.deepEqual({ ...got, recStart: +got.recStart.toFixed(9), startBeat: +got.startBeat.toFixed(9) }, expected);
  }
});

test('loop passes: stopped in the third pass gives two, in the second one', () => {
  const passes = [100.25, 102.25, 104.25];
  assert.deepEqual(completePasses(passes, 100, 2, 5), [0.25, 2.25]);
  assert.deepEqual(completePasses(passes.slice(0, 2), 100, 2, 3.5), [0.25]);
  assert.deepEqual(completePasses([99.96875, 101.96875], 100, 2, 4), [0, 1.96875], 'a pass just before the buffer counts');
  assert.deepEqual(completePasses([99.9375], 100, 2, 4), [], 'but not one begun well before it');
});

test('a loop take whose capture came in after its first pass began keeps that pass', () => {
  const rate = 48000;
  // a 4 s loop from 100 s, the first frame heard 0.23 s into it, stopped a second into the fourth
  // pass (the fifth is already scheduled)
  const take = { startAt: 100.43, latency: 0.2, t0: 100, b0: 8, passes: [100, 104, 108, 112, 116] };
  const captured = Math.round((113 - 100.23) * rate);
  const { recStart, skip, lead } = takeStart(take, rate);
  const duration = (lead + captured - skip) / rate;
  const offsets = completePasses(take.passes, recStart + (skip - lead) / rate, 4, duration);
  assert.deepEqual(offsets.map((o) => +o.toFixed(9)), [0, 4, 8]);
});

describe('the take on its tracks', () => {
  const takeClip = (fields = {}) => clip('rec', 't1', 8, 10, { sourceId: 'take.wav', ...fields });

  test('a straight take is placed whole and selected; a punch-in replaces only the range', () => {
    state.clips = [clip('old', 't1', 0, 10)];
    assert.deepEqual(placeTake(trackById('t1'), takeClip()), { kind: 'whole' });
    assert.deepEqual([...editor.selection], ['rec']);

    freshArrangement({ clips: [clip('old', 't1', 0, 10)] });
    const placed = placeTake(trackById('t1'), takeClip({ startBeat: 0, length: 12 }), { punch: { ls: 8, le: 12 } });
    assert.deepEqual(placed, { kind: 'punched', seconds: 2 });
    assert.deepEqual(spans('t1'), [[0, 8, 0], [8, 12, 4], [12, 20, 6]], 'the old clip split round the new part');
    const part = state.clips.find((c) => c.sourceId === 'take.wav');
    assert.deepEqual([part.fadeIn, part.fadeOut, editor.selection.has(part.id)], [0.03, 0.03, true]);
    assert.equal(punchedInText(placed.seconds, 't1', SAVED_SUFFIX), 'Punched in 0:02 on "t1" — saved in your Music folder');
  });

  test('a take that does not reach the punch range changes nothing', () => {
    state.clips = [clip('old', 't1', 0, 20)];
    const before = JSON.stringify(state.clips);
    assert.deepEqual(placeTake(trackById('t1'), takeClip({ startBeat: 0, length: 2 }), { punch: { ls: 8, le: 12 } }), { kind: 'missed' });
    assert.equal(JSON.stringify(state.clips), before);
  });

  test('two or more passes: muted take tracks below, and a comp track with the last take', () => {
    Object.assign(editor.loop, { on: true, start: 8, end: 12 });
    state.tracks[0].height = 120;
    const placed = placeTake(trackById('t1'), takeClip(), { passOffsets: [0.5, 2.5, 4.5] });
    assert.deepEqual(placed, { kind: 'takes', count: 3, name: 'Comp (t1)' });
    assert.deepEqual(state.tracks.map((t) => t.name), ['Comp (t1)', 'Take 1', 'Take 2', 'Take 3', 't2', 't3', 't4']);
    for (const take of state.tracks.slice(1, 4)) {
      assert.deepEqual([take.voice, take.takeOf, take.color, take.mute, take.height], [true, 't1', '#c98aa0', true, 84]);
    }
    const onTrack = (name) => state.clips.filter((c) => c.trackId === state.tracks.find((t) => t.name === name).id)
      .map((c) => [c.startBeat, c.offset, c.length]);
    assert.deepEqual(onTrack('Take 2'), [[8, 2.5, 2]]);
    assert.deepEqual(onTrack('Comp (t1)'), [[8, 4.5, 2]], 'the comp holds a copy of the last take');
    assert.equal(editor.selection.size, 1);
    assert.match(takesRecordedText(3, '', 'Comp (t1)'), /^3 takes recorded\. "Comp \(t1\)" has the last one — /);

    // one pass only: a plain clip
    freshArrangement();
    assert.deepEqual(placeTake(trackById('t1'), takeClip(), { passOffsets: [0.5] }), { kind: 'whole' });
  });

  test('comping: a take\'s part over the loop region replaces that range on the comp track', () => {
    Object.assign(editor.loop, { on: true, start: 8, end: 12 });
    placeTake(trackById('t1'), takeClip(), { passOffsets: [0.5, 2.5] });
    const take1 = state.clips.find((c) => trackById(c.trackId).name === 'Take 1');
    Object.assign(editor.loop, { start: 9, end: 10 });
    assertOneUndoStep(() => useTakeForRegion(take1));
    assert.deepEqual(spans('t1'), [[8, 9, 2.5], [9, 10, 1], [10, 12, 3.5]]);
    assert.equal(messages.at(-1), 'Comp: "Take 1" used for the loop region on "Comp (t1)"');

    const refusals = [
      [() => useTakeForRegion(clip('x', 't2', 8, 2)), "This clip isn't a loop-recording take"],
      [() => { Object.assign(editor.loop, { start: 9, end: 9.2 }); useTakeForRegion(take1); }, 'Set the loop region (drag on the ruler) over the part to use from this take'],
      [() => { Object.assign(editor.loop, { start: 30, end: 34 }); useTakeForRegion(take1); }, "This take doesn't reach the loop region"],
    ];
    for (const [run, message] of refusals) assertRefused(run, message);
  });

  test('voice-over tracks are numbered once there are others; a focused voice track is reused', () => {
    const first = chooseTakeTrack(false);
    assert.deepEqual([first.newTrack, first.track.name, first.track.voice, first.track.color], [true, 'Voice-over', true, '#ff5f8a']);
    assert.equal(chooseTakeTrack(false).track.name, 'Voice-over 2');
    editor.focusTrackId = first.track.id;
    assert.deepEqual(chooseTakeTrack(false), { track: first.track, newTrack: false });
    editor.focusTrackId = 't2';
    assert.equal(chooseTakeTrack(false).newTrack, true, 'an ordinary focused track gets a new voice-over track');
    assert.deepEqual(chooseTakeTrack(true), { track: trackById('t2'), newTrack: false }, 'unless punching in');
  });

  test('a discarded take leaves neither its new track nor the undo step behind', () => {
    const depth = undoStack.length;
    const take = chooseTakeTrack(false);
    take.undoMark = undoStack.at(-1);
    dropTakeTrack(take, undoStack);
    assert.deepEqual([state.tracks.length, undoStack.length], [4, depth]);

    const kept = chooseTakeTrack(false);
    kept.undoMark = undoStack.at(-1);
    state.clips.push(clip('c', kept.track.id, 0, 1));
    dropTakeTrack(kept, undoStack);
    assert.equal(state.tracks.length, 5, 'a track something was put on stays');
  });

  test('placing after a take: one undo step in all, a lost track made again', () => {
    const made = chooseTakeTrack(false);
    const depth = undoStack.length;
    assert.equal(placingTrack(made), made.track);
    assert.equal(undoStack.length, depth, 'the step that made the track covers the placing');
    assert.equal(placingTrack({ track: trackById('t2'), newTrack: false }).id, 't2');
    assert.equal(undoStack.length, depth + 1);
    state.tracks = state.tracks.filter((t) => t.id !== made.track.id);
    const again = placingTrack(made);
    assert.deepEqual([again.name, again.voice, undoStack.length], ['Voice-over', true, depth + 2]);
  });
});
