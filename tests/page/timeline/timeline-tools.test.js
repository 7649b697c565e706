import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { fillHooks } from '../../../page/app/hooks.js';
import { editor, state } from '../../../page/app/arrange/model.js';
import { addEnvPoint, clearEnvLine, deleteEnvPoint, ENV_MIN_GAP, envPointBeat } from '../../../page/app/arrange/automation-points.js';
import { flagMoveBeat, placeFlag, renameFlag, retimeFlag, setRulerSpan } from '../../../page/app/arrange/ruler-edits.js';
import { undoStack } from '../../../page/app/arrange/undo.js';
import { assertOneUndoStep, assertRefused, calls, freshArrangement } from '../support/arrangement-fixture.js';

const shown = [];
fillHooks({ showLoop: (on) => shown.push(on), showBpm: (bpm) => shown.push(bpm) });

describe('automation points', () => {
  beforeEach(() => freshArrangement());

  test('a dragged point stops 1/64 beat short of its neighbours; the first at 0, the last without a limit', () => {
    const t = state.tracks[0];
    const [a, b, c] = [[2, 1], [4, 0.5], [8, 1.2]].map(([beat, v]) => addEnvPoint(t, 'volume', beat, v));
    const list = t.env.volume;
    const cases = [
      [a, -3, 0], [a, 3.99, 4 - ENV_MIN_GAP], [b, 1, 2 + ENV_MIN_GAP], [b, 6, 6], [b, 9, 8 - ENV_MIN_GAP], [c, 500, 500], [c, 0, 4 + ENV_MIN_GAP],
    ];
    for (const [point, beat, expected] of cases) assert.equal(envPointBeat(list, point, beat), expected, `${point.beat} to ${beat}`);
  });

  test('added points keep the list sorted and never start before 0', () => {
    const t = state.tracks[0];
    addEnvPoint(t, 'pan', 6, 0);
    addEnvPoint(t, 'pan', -2, 0.5);
    addEnvPoint(t, 'pan', 3, -1);
    assert.deepEqual(t.env.pan.map((p) => p.beat), [0, 3, 6]);
  });

  test('deleting the last point removes the parameter, clearing removes the whole line, each one undo step', () => {
    const t = state.tracks[0];
    const only = addEnvPoint(t, 'echo', 2, 0.3);
    addEnvPoint(t, 'volume', 1, 1);
    assertOneUndoStep(() => deleteEnvPoint({ t, i: 0, param: 'echo', point: only }));
    assert.deepEqual(Object.keys(t.env), ['volume']);
    assertOneUndoStep(() => clearEnvLine(t, 'volume'));
    assert.deepEqual(t.env, {});
  });
});

describe('flags moved and edited from the ruler', () => {
  beforeEach(() => freshArrangement());

  test('a moved flag snaps unless Alt is held, never before 0; a tempo change stays a grid step from the start', () => {
    const cases = [
      // kind, mouse beat, grab offset, snap mode, Alt, beat
      ['marker', 5.4, 0.3, 'beat', false, 5], ['marker', 5.4, 0.3, 'beat', true, 5.1], ['marker', -2, 0, 'beat', false, 0],
      ['region', 0.2, 1, 'bar', false, 0], ['tempo', 0.2, 0, 'beat', false, 1], ['tempo', 0.1, 0, 'off', false, 0.25],
      ['tempo', 0.1, 0, 'bar', false, 4], ['tempo', 9.3, 0.1, 'half', false, 9], ['tempo', 0.05, 0, 'beat', true, 1],
    ];
    for (const [kind, mouse, grab, mode, alt, expected] of cases) {
      editor.snapMode = mode;
      assert.ok(Math.abs(flagMoveBeat(kind, mouse, grab, alt) - expected) < 1e-9, `${kind} at ${mouse} with ${mode}${alt ? ' and Alt' : ''}`);
    }
    const region = { beat: 4, endBeat: 12 };
    placeFlag('region', region, 9);
    assert.deepEqual(region, { beat: 9, endBeat: 17 });
  });

  test('names are trimmed and saved only when changed', () => {
    const marker = { id: 'm1', beat: 2, name: 'Verse' };
    state.markers.push(marker);
    assertRefused(() => renameFlag(marker, ' Verse  '));
    assertOneUndoStep(() => renameFlag(marker, '  Chorus '));
    assert.equal(marker.name, 'Chorus');
  });

  test('typed tempos are rounded to 2 decimals and kept within 40..300; empty, zero, odd or unchanged entries change nothing', () => {
    const change = { id: 'tm1', beat: 8, bpm: 128 };
    state.tempos.push(change);
    const cases = [['20', 40], ['500', 300], ['127.456', 127.46], ['99.994', 99.99]];
    for (const [text, bpm] of cases) {
      assertOneUndoStep(() => retimeFlag('tempo', change, text));
      assert.equal(change.bpm, bpm, text);
    }
    for (const text of ['', '  ', '0', 'abc', '99.99', '99.991']) assertRefused(() => retimeFlag('tempo', change, text));
    calls.length = 0;
    retimeFlag('tempo0', null, '90.5');
    assert.equal(state.bpm, 90.5);
    assert.deepEqual(calls.filter(([n]) => n === 'requestAllStretches').length, 1);
    assert.equal(shown.at(-1), 90.5);
  });

  test('a ruler span sets the time selection and the loop together; an empty span turns the loop off', () => {
    setRulerSpan(8, 4);
    assert.deepEqual({ ...editor.timeSelection }, { anchor: 8, start: 4, end: 8 });
    assert.deepEqual({ ...editor.loop }, { start: 4, end: 8, on: true });
    setRulerSpan(8, 8);
    assert.equal(editor.loop.on, false);
    assert.deepEqual(shown.slice(-2), [true, false]);
    assert.equal(undoStack.length, 0);
  });
});

describe('sampling an automation line for drawing', () => {
  test('the walk along the points gives the values of envValueAt, ties and ends included', async () => {
    const { lineSampler } = await import('../../../page/app/timeline/automation-lines.js');
    const { envValueAt } = await import('../../../page/app/audio/automation.js');
    const t = { id: 't', volume: 1, pan: 0.3, env: { pan: [{ beat: 1, v: -1 }, { beat: 2, v: 1 }, { beat: 2, v: 0 }, { beat: 5, v: 0.5 }, { beat: 9, v: -0.5 }] } };
    for (const from of [-3, 0, 1.5, 2, 4.5, 9, 12]) {
      const at = lineSampler(t, 'pan', from);
      for (let b = from; b < 14; b += 0.37) assert.equal(at(b), envValueAt(t, 'pan', b), `from ${from} at ${b}`);
    }
    assert.equal(lineSampler({ id: 'u', pan: 0.3 }, 'pan', 0)(7), 0.3);
  });
});
