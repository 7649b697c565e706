// A take laid by when its frames were heard: a stall of playback cuts what was captured while
// nothing was heard, a leap leaves silence, the clocks' small moves leave the frames in a row.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { placeByHeardTimes } from '../../../page/app/audio/heard-placement.js';

const RATE = 48000;
const FIRST = 7_000_000;
const FRAMES = 10 * RATE;

// Frame i of the take holds i + 1 in both channels, in chunks of 4096 frames.
function take() {
  const chunks = [];
  for (let at = 0; at < FRAMES; at += 4096) {
    const part = Float32Array.from({ length: Math.min(4096, FRAMES - at) }, (_, i) => at + i + 1);
    chunks.push([part, part.slice()]);
  }
  return chunks;
}

// Room for a second of silence.
const LIMIT = FRAMES + RATE;

const joined = (chunks, c) => chunks.flatMap((chunk) => [...chunk[c]]);

// Heard times for a take whose frame 0 was captured as context time `start` was heard, with
// `moves`: { at (frame), by (seconds) } changes of the heard time from that frame on.
const heardTimes = (start, moves = []) => (stamp) => {
  const i = stamp - FIRST;
  return start + i / RATE + moves.filter((m) => i >= m.at).reduce((sum, m) => sum + m.by, 0);
};

test('a take laid by its heard times', () => {
  const cases = [
    { name: 'heard in a row', moves: [], cut: null, gap: null, start: 2 },
    // playback stalled for 0.3 s at frame 3 s: what came after was heard 0.3 s earlier on the
    // audio clock than the frames before it say
    { name: 'a stall of playback', moves: [{ at: 3 * RATE, by: -0.3 }], cut: 0.3 * RATE, start: 2 },
    { name: 'a leap of the audio clock', moves: [{ at: 5 * RATE, by: 0.2 }], gap: 0.2 * RATE, start: 2 },
    { name: 'the clocks drifting apart', moves: Array.from({ length: 9 }, (_, k) => ({ at: (k + 1) * RATE, by: 0.0002 })), start: 2 },
  ];
  for (const { name, moves, cut, gap, start } of cases) {
    const placed = placeByHeardTimes(take(), FIRST, RATE, heardTimes(start, moves), LIMIT);
    const left = joined(placed.chunks, 0);
    assert.deepEqual(joined(placed.chunks, 1), left, `${name}: both channels alike`);
    const last = FRAMES - 1;
    // the last frame lies where it was heard
    const lastHeard = heardTimes(start, moves)(FIRST + last);
    assert.ok(Math.abs(placed.recStart + (left.length - 1) / RATE - lastHeard) < 1e-9, `${name}: the last frame's place`);
    if (cut) {
      assert.equal(left.length, FRAMES - cut, `${name}: frames cut`);
      const at = moves[0].at;
      const check = Math.ceil(at / 4096) * 4096;
      // the cut ends at the first check after the stall; all frames after it are kept in a row
      assert.equal(left[check - cut], check + 1, `${name}: what follows the cut`);
      assert.equal(left[check - cut - 1], check - cut, `${name}: what precedes the cut`);
    } else if (gap) {
      assert.equal(left.length, FRAMES + gap, `${name}: silence put in`);
      const check = Math.ceil(moves[0].at / 4096) * 4096;
      assert.deepEqual(left.slice(check, check + gap), new Array(gap).fill(0), `${name}: the silence`);
      assert.equal(left[check + gap], check + 1, `${name}: what follows it`);
    } else {
      assert.deepEqual(left, Array.from({ length: FRAMES }, (_, i) => i + 1), `${name}: every frame in a row`);
    }
  }
});

test('a take the platform cannot time is left to the reported latency', () => {
  const cases = [
    { name: 'no times', heardAt: () => null },
    { name: 'times that are no numbers', heardAt: () => NaN },
    // more silence than the room left: an hour, or just over the second there is room for
    { name: 'a leap of an hour', heardAt: heardTimes(2, [{ at: 5 * RATE, by: 3600 }]) },
    { name: 'leaps that add up to more than the room', heardAt: heardTimes(2, [{ at: 3 * RATE, by: 0.6 }, { at: 6 * RATE, by: 0.41 }]) },
  ];
  for (const { name, heardAt } of cases) assert.equal(placeByHeardTimes(take(), FIRST, RATE, heardAt, LIMIT), null, name);
  assert.equal(placeByHeardTimes([], FIRST, RATE, heardTimes(0), LIMIT), null, 'nothing captured');
});
