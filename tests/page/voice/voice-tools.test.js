import assert from 'node:assert/strict';
import { test } from 'node:test';
import { editor, state } from '../../../page/app/arrange/model.js';
import { projectKeyGuess } from '../../../page/app/voice/key-guess.js';
import { cleanupArgs, cleanupSummary } from '../../../page/app/voice/cleanup-report.js';
import { harmonyTrackLook, voiceCodes } from '../../../page/app/voice/harmony-voices.js';

// Unmatched sources at 120 BPM: a clip of n seconds is 2n beats long.
function arrange(tracks, clips, sources) {
  editor.sources.clear();
  for (const src of sources) editor.sources.set(src.id, { beatmatch: false, ...src });
  Object.assign(state, { bpm: 120, tracks, clips, tempos: [] });
}
const clip = (id, trackId, sourceId, length, fields = {}) => ({ id, trackId, sourceId, startBeat: 0, offset: 0, length, ...fields });

test('the project key is the one most beats play in, moved by clip pitch, leaving out voice tracks and the vocal', () => {
  const vocal = { id: 'v', key: { pc: 4, mode: 'major' } };
  const sources = [
    vocal,
    { id: 'am', key: { pc: 9, mode: 'minor' } },
    { id: 'c', key: { pc: 0, mode: 'major' } },
    { id: 'g', key: { pc: 7, mode: 'major' } },
    { id: 'nokey' },
  ];
  const tracks = [{ id: 'music' }, { id: 'vo', voice: true }];
  const cases = [
    { name: 'longest key wins', clips: [clip('1', 'music', 'am', 10), clip('2', 'music', 'c', 4)], want: { pc: 9, minor: true } },
    { name: 'pitch moves the key', clips: [clip('1', 'music', 'c', 4, { pitch: 2 })], want: { pc: 2, minor: false } },
    { name: 'two clips of one key add up', clips: [clip('1', 'music', 'c', 3), clip('2', 'music', 'c', 3), clip('3', 'music', 'am', 5)], want: { pc: 0, minor: false } },
    { name: 'a tie keeps the first key reached', clips: [clip('1', 'music', 'g', 4), clip('2', 'music', 'c', 4)], want: { pc: 7, minor: false } },
    { name: 'voice-over tracks and the vocal itself never count', clips: [clip('1', 'vo', 'am', 50), clip('2', 'music', 'v', 50), clip('3', 'music', 'c', 1)], want: { pc: 0, minor: false } },
    { name: 'no keyed clips', clips: [clip('1', 'music', 'nokey', 4), clip('2', 'music', 'v', 4)], want: null },
  ];
  for (const c of cases) {
    arrange(tracks, c.clips, sources);
    assert.deepEqual(projectKeyGuess(vocal), c.want, c.name);
  }
});

test('clean-up arguments: nothing switched on gives none, one box is enough', () => {
  const off = { noise: 'off', room: 'off', breaths: '0', plosives: false, clicks: false };
  assert.equal(cleanupArgs(off), null);
  assert.deepEqual(cleanupArgs({ ...off, plosives: true }), ['--denoise', 'off', '--room', 'off', '--breaths', '0', '--plosives']);
  assert.deepEqual(cleanupArgs({ noise: 'medium', room: 'light', breaths: '10', plosives: true, clicks: true }),
    ['--denoise', 'medium', '--room', 'light', '--breaths', '10', '--plosives', '--clicks']);
});

test('the clean-up summary lists what was done in order, with plurals', () => {
  const cases = [
    [{ breaths_lowered: 2, clicks_fixed: 1 }, '2 breaths turned down, 1 click removed'],
    [{}, 'done'],
    [null, 'done'],
    [{ denoise: '', room: false, breaths_lowered: 0 }, 'done'],
    [{ denoise: 'hiss', room: true, breaths_lowered: 1, plosives_fixed: 3, clicks_fixed: 4 },
      'noise removed (hiss), room echo reduced, 1 breath turned down, 3 pops softened, 4 clicks removed'],
  ];
  for (const [report, want] of cases) assert.equal(cleanupSummary(report), want);
});

test('harmony voices and their tracks: doubles panned hard whatever Spread says, harmonies alternate by place', () => {
  assert.deepEqual(voiceCodes(['3up', '3down', 'dbl']), ['3up', '3down', 'dblL', 'dblR']);
  const files = [{ voice: '3up', label: '3rd above' }, { voice: '3down', label: '3rd below' }, { voice: 'dblL' }, { voice: 'dblR' }, { voice: '8up', label: 'Octave above' }];
  assert.deepEqual(files.map((f, i) => harmonyTrackLook(f, i, true)), [
    { name: 'Harmony — 3rd above', color: '#ffb347', pan: -0.45 },
    { name: 'Harmony — 3rd below', color: '#ffb347', pan: 0.45 },
    { name: 'Double — left', color: '#ff8fb1', pan: -0.6 },
    { name: 'Double — right', color: '#ff8fb1', pan: 0.6 },
    { name: 'Harmony — Octave above', color: '#ffb347', pan: -0.45 },
  ]);
  assert.deepEqual(files.map((f, i) => harmonyTrackLook(f, i, false).pan), [0, 0, -0.6, 0.6, 0]);
});
