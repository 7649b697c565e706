// Stems placed on new tracks, and the texts of the stems dialog and the add-on removal.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { undo, undoStack } from '../../../page/app/arrange/undo.js';
import { placeStems } from '../../../page/app/stems/place-stems.js';
import { deviceText, jobProgress, stemLibraryPath, stemServerPath } from '../../../page/app/stems/run-stems.js';
import { removedText } from '../../../page/app/stems/addons.js';
import { hexDigest } from '../../../page/app/stems/stem-wav.js';
import { installDomFakes } from '../support/dom-fakes.js';

installDomFakes();

test('placing: copies of the song\'s selected clips (never of another song, never grouped) under its track', () => {
  Object.assign(state, {
    tracks: [
      { id: 't1', name: 'Song', color: '#111111', mute: true, fx: { reverb: { wet: 0.3 } }, volume: 0.5, pan: 0.2 },
      { id: 't2', name: 'Below', color: '#222222', mute: false },
    ],
    clips: [
      { id: 'c1', trackId: 't1', sourceId: 's', startBeat: 0, offset: 1, length: 2, gain: 0.7, group: 'g1', gainPts: [{ t: 0, v: 1 }] },
      { id: 'c2', trackId: 't2', sourceId: 's', startBeat: 8, offset: 0, length: 2, gain: 1 },
      { id: 'c3', trackId: 't2', sourceId: 'other', startBeat: 0, offset: 0, length: 2, gain: 1, group: 'g1' },
      { id: 'c4', trackId: 't1', sourceId: 's', startBeat: 30, offset: 0, length: 2, gain: 1 },
    ],
  });
  editor.selection.clear();
  for (const id of ['c2', 'c3']) editor.selection.add(id);
  undoStack.length = 0;

  // Each stem asks for its stretched copies, which drops the one no clip needs.
  const stem = (id) => ({ id, stretches: new Map([['unneeded', []]]), stretchPending: new Set() });
  const stems = [{ stem: 'vocals', src: stem('v') }, { stem: 'kazoo', src: stem('k') }];
  placeStems(state.clips[0], { id: 's' }, stems, false);

  assert.equal(undoStack.length, 1);
  assert.deepEqual(state.tracks.map((t) => [t.name, t.mute]), [['Song', true], ['Vocals', false], ['Kazoo', false], ['Below', false]]);
  assert.equal(state.tracks[1].color, '#ff5f8a');
  assert.notEqual(state.tracks[2].color, '#ff5f8a', 'an unlisted stem keeps the colour it was given');
  assert.deepEqual(state.tracks[1].fx, state.tracks[0].fx);
  assert.equal(state.tracks[1].fx.reverb.wet, 0.3);
  assert.notEqual(state.tracks[1].fx, state.tracks[0].fx);
  assert.deepEqual([state.tracks[1].volume, state.tracks[1].pan], [1, 0]);
  const copies = state.clips.slice(4);
  assert.deepEqual(copies.map((c) => [c.trackId === state.tracks[1].id ? 'Vocals' : 'Kazoo', c.sourceId, c.startBeat, 'group' in c]),
    [['Vocals', 'v', 8, false], ['Vocals', 'v', 0, false], ['Kazoo', 'k', 8, false], ['Kazoo', 'k', 0, false]]);
  assert.deepEqual(copies[1].gainPts, [{ t: 0, v: 1 }]);
  assert.deepEqual([...editor.selection].sort(), copies.map((c) => c.id).sort());
  assert.deepEqual(stems.map(({ src }) => src.stretches.has('unneeded')), [false, false]);

  undo();
  assert.deepEqual(state.tracks.map((t) => t.name), ['Song', 'Below']);
  assert.equal(state.clips.length, 4);
});

test('progress while the host works: queued, device, null progress', () => {
  const cases = [
    [{ state: 'queued', progress: 0 }, 0.02, 'Waiting for the previous separation…'],
    [{ state: 'running', progress: null, device: 'cpu' }, 0.02, 'Separating 6 stems on CPU… 0% (3s)'],
    [{ state: 'running', progress: 0.505, device: 'cuda' }, 0.02 + 0.505 * 0.9, 'Separating 6 stems on GPU… 51% (3s)'],
    [{ state: 'running', progress: 0.25 }, 0.245, 'Separating 6 stems… 25% (3s)'],
  ];
  for (const [job, fraction, text] of cases) {
    const shown = jobProgress(job, '6 stems', 3);
    assert.equal(shown.text, text);
    assert.ok(Math.abs(shown.fraction - fraction) < 1e-12);
  }
  assert.equal(deviceText('mps'), ' on CPU');
});

test('a stem\'s host path: the job\'s file, else its folder and the job\'s format', () => {
  assert.equal(stemServerPath({ folder: '/s/A', files: { vocals: '/s/A/vocals.mp3' } }, 'vocals', 'mp3'), '/s/A/vocals.mp3');
  assert.equal(stemServerPath({ folder: '/s/A (4 stems, mp3)' }, 'drums', 'mp3'), '/s/A (4 stems, mp3)/drums.mp3');
});

test('a stem\'s library path is numbered only while it belongs to another host file', () => {
  const sources = new Map([
    ['Stems/A (4 stems)/vocals.wav', { serverPath: '/s/A (4 stems)/vocals.wav' }],
    ['Stems/A (4 stems) 2/vocals.wav', { serverPath: '/s/A (4 stems) 2/vocals.wav' }],
    ['Stems/A (2 stems)/vocals.wav', { serverPath: '/s/A (2 stems)/vocals.wav', missing: true }],
  ]);
  const cases = [
    ['A (4 stems)', 'drums.wav', '/s/A (4 stems)/drums.wav', 'Stems/A (4 stems)/drums.wav'],
    ['A (4 stems)', 'vocals.wav', '/s/A (4 stems)/vocals.wav', 'Stems/A (4 stems)/vocals.wav'],
    ['A (4 stems)', 'vocals.wav', '/s/A (4 stems) 2/vocals.wav', 'Stems/A (4 stems) 2/vocals.wav'],
    ['A (4 stems)', 'vocals.wav', '/s/A (4 stems) 3/vocals.wav', 'Stems/A (4 stems) 3/vocals.wav'],
    ['A (2 stems)', 'vocals.wav', '/s/A (2 stems)/vocals.wav', 'Stems/A (2 stems)/vocals.wav'],
    ['A (2 stems)', 'vocals.wav', '/s/A (2 stems) 2/vocals.wav', 'Stems/A (2 stems) 2/vocals.wav'],
  ];
  for (const [folder, file, serverPath, path] of cases) {
    assert.equal(stemLibraryPath(folder, file, serverPath, sources), path, serverPath);
  }
});

test('removal texts and the digest\'s hexadecimal form', () => {
  assert.equal(removedText(0), "The AI add-ons weren't installed, so there was nothing to remove");
  assert.equal(removedText(1), 'AI add-ons removed: 0.0 GB freed');
  assert.equal(removedText(5.25 * 1073741824), 'AI add-ons removed: 5.3 GB freed');
  assert.equal(hexDigest(new Uint8Array([0, 15, 16, 255]).buffer), '000f10ff');
});
