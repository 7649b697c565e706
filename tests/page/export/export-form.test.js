// The export dialog's pure rules: settings, form rules, information line, file names, split
// tracks and Keep both names.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../../../page/app/arrange/model.js';
import { clippingNote, exportFileName, exportInfoLine, formRules } from '../../../page/app/export/export-form.js';
import { EXPORT_DEFAULTS, exportSettings, storeExportSettings } from '../../../page/app/export/export-settings.js';
import { keepBothName, splitTracks, trackFileName, trackListEntries } from '../../../page/app/export/track-list.js';

const storage = new Map();
globalThis.localStorage = {
  getItem: (key) => (storage.has(key) ? storage.get(key) : null),
  setItem: (key, value) => storage.set(key, String(value)),
};

const values = (changes) => ({ ...EXPORT_DEFAULTS, ...changes });

describe('export settings', () => {
  test('stored fields lie over the defaults; an unreadable entry gives the defaults', () => {
    storage.set('corvessa:export', '{"format":"mp3","kbps":192}');
    assert.deepEqual(exportSettings(), { ...EXPORT_DEFAULTS, format: 'mp3', kbps: 192 });
    for (const bad of ['{not json', '[1,2]', 'null', '7']) {
      storage.set('corvessa:export', bad);
      assert.deepEqual(exportSettings(), EXPORT_DEFAULTS, bad);
    }
    storeExportSettings(values({ name: 'Set' }));
    assert.equal(exportSettings().name, 'Set');
  });
});

describe('form rules', () => {
  test('each format shows its own rows and corrects choices it does not offer', () => {
    const cases = [
      [{ format: 'wav', bits: 32, rate: 96000 }, { bitsRowHidden: false, kbpsRowHidden: true, disabledBits: [], bits: 32, disabledRates: [], rate: 96000 }],
      [{ format: 'aiff', bits: 32, rate: 88200 }, { bitsRowHidden: false, kbpsRowHidden: true, disabledBits: [32], bits: 24, disabledRates: [], rate: 88200 }],
      [{ format: 'aiff', bits: 16 }, { disabledBits: [32], bits: 16 }],
      [{ format: 'mp3', rate: 96000 }, { bitsRowHidden: true, kbpsRowHidden: false, disabledRates: [88200, 96000], rate: 44100 }],
      [{ format: 'mp3', rate: 48000 }, { disabledRates: [88200, 96000], rate: 48000 }],
    ];
    for (const [changes, expected] of cases) {
      const rules = formRules(values(changes));
      for (const [key, value] of Object.entries(expected)) assert.deepEqual(rules[key], value, `${JSON.stringify(changes)} ${key}`);
    }
  });

  test('mastering shows the sound row and disables Normalize; a split export hides the name', () => {
    const cases = [
      [{ master: 'off' }, { styleRowHidden: true, normalizeDisabled: false, normalizeTip: '', nameRowHidden: false }],
      [{ master: 'club', split: 'markers' }, { styleRowHidden: false, normalizeDisabled: true,
        normalizeTip: "Mastering sets the level \u2014 Normalize isn't needed", nameRowHidden: true }],
    ];
    for (const [changes, expected] of cases) {
      const rules = formRules(values(changes));
      for (const [key, value] of Object.entries(expected)) assert.equal(rules[key], value, key);
    }
  });
});

describe('information line', () => {
  test('duration, size estimate and the split tracks', () => {
    const cases = [
      [{}, 61.9, 0, '', '1:01 long \u00b7 about 15.6 MB'],
      [{ format: 'mp3', kbps: 320 }, 600, 0, '', '10:00 long \u00b7 about 22.9 MB'],
      [{ bits: 16, rate: 48000 }, 9.99, 0, '', '0:09 long \u00b7 about 1.8 MB'],
      [{ split: 'markers' }, 30, 0, '', '0:30 long \u00b7 about 7.6 MB \u00b7 no markers yet: press M where each track should start'],
      [{ split: 'markers' }, 30, 1, '01 - Intro.wav', '0:30 long \u00b7 about 7.6 MB \u00b7 1 track (01 - Intro.wav, \u2026) into a folder you choose'],
      [{ split: 'markers', format: 'aiff' }, 30, 3, '01 - A.aiff', '0:30 long \u00b7 about 7.6 MB \u00b7 3 tracks (01 - A.aiff, \u2026) into a folder you choose'],
    ];
    for (const [changes, seconds, count, first, line] of cases) assert.equal(exportInfoLine(values(changes), seconds, count, first), line);
  });
});

describe('file names', () => {
  test('a single export takes the format extension in place of any audio extension', () => {
    const cases = [['mix.MP3', 'wav', 'mix.wav'], ['', 'aiff', 'sonavell-mix.aiff'], ['  ', 'mp3', 'sonavell-mix.mp3'],
      ['Set.aif', 'wav', 'Set.wav'], ['live.set', 'wav', 'live.set.wav'], ['a.wav.wav', 'mp3', 'a.wav.mp3']];
    for (const [name, format, file] of cases) assert.equal(exportFileName(name, format), file, name);
  });

  test('split tracks are numbered and keep only safe characters', () => {
    const cases = [[0, 'Intro', 'wav', '01 - Intro.wav'], [9, 'A/B: "C"?', 'mp3', '10 - A-B- -C-.mp3'], [99, 'x', 'aiff', '100 - x.aiff'],
      [2, ' <|> ', 'wav', '03 - -.wav'], [3, '   ', 'wav', '04 - Track.wav'], [4, '  Drop  ', 'wav', '05 - Drop.wav'], [1, 'a\\\\//b', 'wav', '02 - a-b.wav']];
    for (const [index, name, ext, file] of cases) assert.equal(trackFileName(index, name, ext), file, name);
  });

  test('Keep both inserts the first free number before the extension', async () => {
    const taken = new Set(['01 - Intro (1).wav', 'README (1)']);
    const isTaken = async (name) => taken.has(name);
    assert.equal(await keepBothName('01 - Intro.wav', isTaken), '01 - Intro (2).wav');
    assert.equal(await keepBothName('02 - Drop.wav', isTaken), '02 - Drop (1).wav');
    assert.equal(await keepBothName('README', isTaken), 'README (2)');
  });

  test('the clipping note skips normalized, mastered and floating-point exports', () => {
    const cases = [[{}, 1.2, false, true], [{}, 1, false, false], [{ normalize: true }, 2, false, false], [{}, 2, true, false],
      [{ bits: 32 }, 2, false, false], [{ format: 'aiff', bits: 32 }, 2, false, true], [{ format: 'mp3', bits: 32 }, 2, false, true]];
    for (const [changes, peak, mastered, clipping] of cases) assert.equal(clippingNote(values(changes), peak, mastered) !== '', clipping);
  });
});

describe('split tracks', () => {
  beforeEach(() => Object.assign(state, { bpm: 120, tempos: [], markers: [] }));
  const marker = (beat, name = '') => ({ id: `m${beat}`, beat, name });

  test('markers become tracks, with an Intro when the first starts more than a second in', () => {
    state.markers = [marker(60, 'Drop'), marker(360)];
    assert.deepEqual(trackListEntries(), [
      { name: 'Intro', sec: 0, beat: 0 }, { name: 'Drop', sec: 30, beat: 60 }, { name: 'Track 3', sec: 180, beat: 360 }]);
    state.markers = [];
    assert.equal(trackListEntries(), null);
  });

  test('the pieces are the entries clipped to the range, without ones under half a second', () => {
    const cases = [
      ['no markers', [], [0, 100], []],
      ['markers at 0.5 s and 2 min give no Intro', [marker(1, 'A'), marker(240, 'B')], [0, 300],
        [{ name: 'A', start: 1, end: 240 }, { name: 'B', start: 240, end: 300 }]],
      ['a loop region cuts the track running at its start and drops markers after its end', [marker(4, 'A'), marker(20, 'B'), marker(80, 'C')], [10, 40],
        [{ name: 'A', start: 10, end: 20 }, { name: 'B', start: 20, end: 40 }]],
      ['a piece of 0.3 s is dropped', [marker(0, 'A'), marker(8, 'B'), marker(8.6, 'C')], [0, 16],
        [{ name: 'A', start: 0, end: 8 }, { name: 'C', start: 8.6, end: 16 }]],
      ['a piece of exactly 0.5 s stays', [marker(0, 'A'), marker(1, 'B')], [0, 4],
        [{ name: 'A', start: 0, end: 1 }, { name: 'B', start: 1, end: 4 }]],
    ];
    for (const [label, markers, [a, b], expected] of cases) {
      state.markers = markers;
      assert.deepEqual(splitTracks(a, b), expected, label);
    }
  });

  test('lengths are measured through the tempo map', () => {
    state.tempos = [{ id: 'tm1', beat: 8, bpm: 30 }];
    state.markers = [marker(0, 'A'), marker(8, 'B'), marker(8.3, 'C')];
    assert.deepEqual(splitTracks(0, 12).map((t) => t.name), ['A', 'B', 'C'], '0.3 beats at 30 BPM last 0.6 s');
    state.tempos = [];
    assert.deepEqual(splitTracks(0, 12).map((t) => t.name), ['A', 'C'], 'at 120 BPM they last 0.15 s');
  });
});
