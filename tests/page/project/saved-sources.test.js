// The saved-source list a project document carries: one entry per song the clips use, in the
// order the clips first meet them, each with all 17 fields (null where unknown), where the file
// is on this computer, and the name of its copy in the project folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DesktopFile } from '../../../page/desktop.js';
import { editor, state } from '../../../page/app/arrange/model.js';
import { SAVED_SRC_FIELDS, projectData } from '../../../page/app/project/document.js';

const clip = (id, sourceId) => ({ id, trackId: 't1', sourceId, startBeat: 0, offset: 0, length: 1, gain: 1 });

test('used sources in the order of the clips, once each, with every field, their disk path and copy name', () => {
  editor.sources.clear();
  const onDisk = { id: 'Crate/a.wav', name: 'a.wav', path: 'a.wav', folder: 'Crate', size: 10, lastModified: 5, bpm: 124,
    detectedBpm: 123.9, firstBeat: 0.25, detectedFirstBeat: 0.2, markA: 1, beatmatch: true, duration: 30,
    beatMap: [{ t: 0, beat: 0 }, { t: 1, beat: 2 }], key: { pc: 9, mode: 'minor' }, loopKind: null,
    file: new DesktopFile('/music/Crate/a.wav', 'a.wav', 10, 5), buffer: {}, peaks: {} };
  const bounce = { id: 'Bounces/b.wav', name: 'b.wav', path: 'Bounces/b.wav', serverPath: '/stems/Bounces/b.wav', bpm: null, buffer: {} };
  const picked = { id: 'c.wav', name: 'c.wav', path: 'c.wav', absPath: '/old/c.wav', stemOf: '/stems/C (4 stems)' };
  const unused = { id: 'd.wav', name: 'd.wav', path: 'd.wav' };
  for (const src of [onDisk, bounce, picked, unused]) editor.sources.set(src.id, src);
  state.clips = [clip('c1', 'c.wav'), clip('c2', 'Crate/a.wav'), clip('c3', 'gone.wav'), clip('c4', 'c.wav'), clip('c5', 'Bounces/b.wav')];

  const saved = projectData(new Map([['Crate/a.wav', 'a (2).wav']])).sources;
  assert.deepEqual(saved.map((s) => s.id), ['c.wav', 'Crate/a.wav', 'Bounces/b.wav'], 'first met first; an unknown or unused song is left out');
  for (const entry of saved) {
    assert.deepEqual(Object.keys(entry), ['id', ...SAVED_SRC_FIELDS, 'absPath', 'projPath'], `${entry.id}: every key, in order`);
  }
  assert.equal(SAVED_SRC_FIELDS.length, 17);
  const [c, a, b] = saved;
  assert.deepEqual(a, {
    id: 'Crate/a.wav', name: 'a.wav', path: 'a.wav', folder: 'Crate', size: 10, lastModified: 5, serverPath: null, bpm: 124,
    detectedBpm: 123.9, firstBeat: 0.25, detectedFirstBeat: 0.2, markA: 1, beatmatch: true, duration: 30,
    beatMap: [{ t: 0, beat: 0 }, { t: 1, beat: 2 }], key: { pc: 9, mode: 'minor' }, stemOf: null, loopKind: null,
    absPath: '/music/Crate/a.wav', projPath: 'a (2).wav',
  });
  assert.deepEqual([b.absPath, b.serverPath, b.bpm, b.projPath], ['/stems/Bounces/b.wav', '/stems/Bounces/b.wav', null, null], 'a tool file is where the host keeps it');
  assert.deepEqual([c.absPath, c.stemOf, c.markA, c.beatMap, c.key], ['/old/c.wav', '/stems/C (4 stems)', null, null, null], 'a picked file keeps the path it was opened from');
  assert.equal(projectData().sources.every((s) => s.projPath === null), true, 'without copy names, as autosave saves');
  assert.equal(JSON.stringify(saved).includes('buffer'), false, 'no audio or peaks go into the file');
});
