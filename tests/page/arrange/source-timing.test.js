import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import {
  clipBeatAt, clipEnd, clipLenBeats, clipSrcAt, firstBeatTime, hasMap, matched, rateOf,
  srcBeatAt, srcBpmAt, srcSpanBeats, srcTimeAtBeat, srcTimesAtBeats, validBeatMap,
} from '../../../page/app/arrange/source-timing.js';
import { close } from '../support/close.js';

function source(fields) {
  const src = { id: 'song.wav', beatmatch: true, bpm: 100, firstBeat: 0, ...fields };
  editor.sources.set(src.id, src);
  return src;
}

const clip = (fields) => ({ id: 'c1', trackId: 't1', sourceId: 'song.wav', startBeat: 4, offset: 0, length: 30, ...fields });

describe('source timing', () => {
  beforeEach(() => {
    state.bpm = 120;
    state.tempos = [];
    editor.sources.clear();
  });

  test('an unmatched clip plays one file second per real second, at any tempo', () => {
    source({ beatmatch: false });
    const c = clip({ offset: 2 });
    close(clipSrcAt(c, 6), 3);
    close(clipBeatAt(c, 3), 6);
    close(clipLenBeats(c), 60);
    state.tempos = [{ id: 'tm1', beat: 10, bpm: 60, ramp: true }];
    close(clipBeatAt(c, clipSrcAt(c, 13.5)), 13.5);
    state.tempos = [];
    state.bpm = 60;
    close(clipLenBeats(c), 30, 1e-9);
    assert.equal(rateOf(editor.sources.get('song.wav')), 1);
  });

  test('a matched clip plays one of its own beats per timeline beat, whatever the tempo', () => {
    const src = source({ bpm: 100, firstBeat: 0.3 });
    const c = clip({ offset: 0.3, length: 6 });
    close(clipSrcAt(c, 5), 0.9);
    close(clipBeatAt(c, 0.9), 5);
    close(clipLenBeats(c), 10);
    state.bpm = 75;
    state.tempos = [{ id: 'tm1', beat: 6, bpm: 150, ramp: true }];
    close(clipLenBeats(c), 10);
    close(clipEnd(c), 14);
    close(rateOf(src, 0), 0.75);
    close(rateOf(src, 6), 1.5);
  });

  test('beat matching without a tempo, or without the source, plays at normal speed', () => {
    const src = source({ bpm: 0 });
    assert.equal(matched(src), false);
    close(clipLenBeats(clip({ length: 3 })), 6);
    editor.sources.clear();
    assert.equal(matched(undefined), false);
    close(clipSrcAt(clip({ offset: 1 }), 6), 2);
  });

  test('a two-anchor map gives its steady tempo inside and outside the anchors', () => {
    const src = source({ beatMap: [{ t: 1, beat: 0 }, { t: 3, beat: 4 }] });
    assert.ok(hasMap(src));
    for (const t of [-2, 0, 1.5, 2, 3, 9]) close(srcBpmAt(src, t), 120);
    close(srcBeatAt(src, 0), -2);
    close(srcBeatAt(src, 5), 8);
    close(srcTimeAtBeat(src, 10), 6);
  });

  test('a position on an inner anchor gives that anchor, and the map is followed both ways', () => {
    const src = source({ beatMap: [{ t: 0, beat: 0 }, { t: 1, beat: 2 }, { t: 3, beat: 4 }, { t: 3.5, beat: 5 }] });
    assert.equal(srcBeatAt(src, 1), 2);
    assert.equal(srcTimeAtBeat(src, 2), 1);
    close(srcBeatAt(src, 2), 3);
    close(srcBpmAt(src, 2), 60);
    const c = clip({ offset: 0.5, startBeat: 8 });
    for (const beat of [7, 8, 9.5, 11, 13]) close(clipBeatAt(c, clipSrcAt(c, beat)), beat, 1e-9);
    close(clipSrcAt(c, 10), 2);
  });

  test('the first grid beat of a mapped file is the first whole beat at or after 0 s', () => {
    const early = source({ beatMap: [{ t: -0.3, beat: 0 }, { t: 0.7, beat: 2 }] });
    close(firstBeatTime(early), 0.2);
    const hair = source({ beatMap: [{ t: -1e-7, beat: 0 }, { t: 1, beat: 2 }] });
    assert.equal(firstBeatTime(hair), 0);
    assert.equal(firstBeatTime(source({ firstBeat: 0.42 })), 0.42);
    assert.equal(firstBeatTime(source({ firstBeat: undefined })), 0);
  });

  test('a map that is not strictly increasing is dropped and the steady tempo holds', () => {
    const broken = {
      'equal times': [{ t: 1, beat: 0 }, { t: 1, beat: 2 }],
      'equal beats': [{ t: 0, beat: 1 }, { t: 2, beat: 1 }],
      'times going back': [{ t: 0, beat: 0 }, { t: 2, beat: 4 }, { t: 1, beat: 6 }],
      'one anchor': [{ t: 0, beat: 0 }],
      'not a number': [{ t: 0, beat: 0 }, { t: NaN, beat: 2 }],
      'a missing anchor': [{ t: 0, beat: 0 }, null],
      'not a list': { t: 0, beat: 0 },
    };
    for (const [name, beatMap] of Object.entries(broken)) {
      const src = source({ bpm: 120, firstBeat: 0.5, beatMap });
      assert.equal(validBeatMap(beatMap), null, name);
      assert.equal(hasMap(src), false, name);
      close(srcBeatAt(src, 1.5), 2);
      close(srcTimeAtBeat(src, 2), 1.5);
      assert.equal(srcBpmAt(src, 1), 120, name);
      const c = clip({ offset: 0.5, length: 2 });
      close(clipLenBeats(c), 4);
      assert.ok(Number.isFinite(clipSrcAt(c, 5)), name);
    }
  });

  test('the span of seconds in beats for a dragged file', () => {
    const src = source({ bpm: 100, firstBeat: 0.2 });
    close(srcSpanBeats(src, 3, 6), 10);
    src.beatmatch = false;
    state.tempos = [{ id: 'tm1', beat: 4, bpm: 60 }];
    close(srcSpanBeats(src, 2, 2), 2 + 1);
  });
});

test('bar times walked along the map match one conversion per beat, before, inside and past the map', () => {
  const cases = [
    { bpm: 120, firstBeat: 0.3, beatMap: [{ t: 1, beat: 0 }, { t: 3.1, beat: 4 }, { t: 5, beat: 8 }, { t: 7.2, beat: 12 }] },
    { bpm: 100, firstBeat: 0.5, beatMap: [{ t: 1, beat: 4 }, { t: 0.5, beat: 8 }] }, // not a valid map: the tempo
    { bpm: 90, firstBeat: 0 },
  ];
  for (const src of cases) {
    const times = srcTimesAtBeats(src, -8, 24, 4);
    assert.equal(times.length, 9);
    times.forEach((t, i) => close(t, srcTimeAtBeat(src, -8 + 4 * i)));
  }
});
