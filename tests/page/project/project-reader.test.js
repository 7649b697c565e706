// Opening project files in a browser page: damaged, foreign and strange files either open
// whole or are refused with the message, and a refused file leaves the editor exactly as it was.
import '../support/web-platform.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import { installDomFakes } from '../support/dom-fakes.js';
import { random } from '../support/project-mutations.js';

const page = installDomFakes();
const { editor, state } = await import('../../../page/app/arrange/model.js');
const { view } = await import('../../../page/app/ui/view.js');
const { fillHooks } = await import('../../../page/app/hooks.js');
const { encodeProject } = await import('../../../page/app/project/codec.js');
const { projectData } = await import('../../../page/app/project/document.js');
const { openBytes } = await import('../../../page/app/project/project-files.js');
const { setDirty } = await import('../../../page/app/project/unsaved.js');
const { SKIP_MISSING_SONGS, answering } = await import('../support/dialog-answers.js');

fillHooks({ setDirty });

const NOT_A_PROJECT = 'That file is not a Sonavell project';

const savedSource = (id, name, extra = {}) => ({
  id, name, path: name, folder: 'Crate', size: 1000, lastModified: 5, serverPath: null, bpm: 124,
  detectedBpm: 123, firstBeat: 0.5, detectedFirstBeat: 0.4, markA: null, beatmatch: true,
  duration: 200, beatMap: null, key: null, stemOf: null, loopKind: null, absPath: null, projPath: null, ...extra,
});

const fixture = () => ({
  app: 'Corvessa', version: 1, savedAt: '2026-01-01T00:00:00.000Z', copyMedia: false,
  project: {
    bpm: 126, beatsPerBar: 4,
    tracks: [{ id: 't3', name: 'Drums', height: 104, volume: 1, pan: 0 }, { id: 't12', name: 'Keys', height: 80, volume: 0.5, pan: 0.2 }],
    clips: [
      { id: 'c40', trackId: 't3', sourceId: 'Crate/a.wav', startBeat: 0, offset: 0, length: 20, gain: 1, group: 'g7' },
      { id: 'c41', trackId: 't12', sourceId: 'Crate/b.wav', startBeat: 16, offset: 1, length: 10, gain: 0.8 },
      { id: 'c42', trackId: 't12', sourceId: 'Crate/b.wav', startBeat: 40, offset: 1, length: 10, gain: 0.8 },
    ],
    tempos: [{ id: 'tm5', beat: 32, bpm: 130 }], markers: [{ id: 'm6', beat: 8, name: 'Drop' }], regions: [],
    master: { volume: 0.9, limiter: false },
  },
  view: { pxPerBeat: 40, scrollX: 100, scrollY: 20, playhead: 12, loop: { on: true, start: 4, end: 12 },
    timeSelection: { anchor: 2, start: 2, end: 6 }, snapMode: 'bar', stretchMode: 'resample', metronomeOn: false, metronomeVol: 0.5 },
  sources: [savedSource('Crate/a.wav', 'a.wav'), savedSource('Crate/b.wav', 'b.wav', { bpm: 90, markA: 3 })],
});

function resetEditor() {
  Object.assign(state, { bpm: 100, beatsPerBar: 3, tracks: [{ id: 't1', name: 'Mine', height: 104 }],
    clips: [{ id: 'c2', trackId: 't1', sourceId: 'x', startBeat: 0, offset: 0, length: 4, gain: 1 }],
    tempos: [], markers: [], regions: [], master: { volume: 1, limiter: true } });
  Object.assign(editor, { uid: 3, playhead: 1, snapMode: 'beat', stretchMode: 'pitch', projectName: 'Mine', projectHandle: null });
  editor.sources.clear();
  editor.libOrder.length = 0;
  view.pxPerBeat = 24;
  page.shown.toast.length = 0;
}

const editorSnapshot = () => JSON.stringify({
  state, uid: editor.uid, playhead: editor.playhead, loop: editor.loop, timeSelection: editor.timeSelection,
  snap: editor.snapMode, name: editor.projectName, px: view.pxPerBeat, sources: [...editor.sources.keys()],
});

beforeEach(resetEditor);

const encoded = async (document) => new Uint8Array(await (await encodeProject(document)).arrayBuffer());

// Opens the bytes and checks the one of the two allowed outcomes that happened.
async function openChecked(bytes, label) {
  const before = editorSnapshot();
  page.shown.toast.length = 0;
  const opened = await answering(page, SKIP_MISSING_SONGS, () => openBytes(bytes, 'Fuzzed.corvessa', null));
  assert.equal(page.element('#status').textContent, '', `${label}: no status entry stays`);
  if (!opened) {
    assert.deepEqual(page.shown.toast, [NOT_A_PROJECT], label);
    assert.equal(editorSnapshot(), before, `${label}: the editor is untouched`);
    return false;
  }
  assert.equal(editor.projectName, 'Fuzzed', label);
  for (const list of ['tracks', 'clips', 'tempos', 'markers', 'regions']) {
    assert.ok(Array.isArray(state[list]) && state[list].every((e) => e && typeof e === 'object'), `${label}: ${list}`);
  }
  for (const track of state.tracks) assert.match(track.color, /^#[0-9a-f]{6}$/i, `${label}: track colour`);
  for (const clip of state.clips) {
    for (const key of ['startBeat', 'offset', 'length', 'gain']) assert.ok(Number.isFinite(clip[key]), `${label}: clip ${key}`);
  }
  assert.ok(Number.isFinite(state.bpm) && state.bpm > 0, label);
  await encodeProject(projectData(null)); // and the next save works
  resetEditor();
  return true;
}

test('the fixture itself opens with its arrangement, view, ids and placeholders', async () => {
  assert.equal(await answering(page, SKIP_MISSING_SONGS, async () => openBytes(await encoded(fixture()), 'Live Set.corvessa', null)), true);
  assert.equal(state.bpm, 126);
  assert.deepEqual(state.clips.map((c) => c.id), ['c40', 'c41', 'c42']);
  assert.equal(editor.uid, 43, 'the next id lies past c40, c42 and the rest');
  assert.equal(view.pxPerBeat, 40);
  assert.equal(editor.playhead, 12);
  assert.deepEqual(editor.timeSelection, { anchor: 2, start: 2, end: 6 });
  assert.equal(editor.snapMode, 'bar');
  assert.equal(editor.focusTrackId, 't3');
  const b = editor.sources.get('Crate/b.wav');
  assert.equal(b.missing, true);
  assert.equal(b.bpm, 90, 'the saved tempo fields go onto the placeholder');
  assert.equal(b.markA, 3);
  assert.equal(document.title, 'Live Set \u2014 Sonavell');
  assert.deepEqual(page.shown.toast, ['Opened "Live Set" \u2014 3 clips are missing audio']);
});

test('truncated files open whole or are refused', async () => {
  const bytes = await encoded(fixture());
  const plain = Buffer.from(JSON.stringify(fixture()));
  for (let cut = 0; cut < bytes.length; cut += 7) await openChecked(bytes.subarray(0, cut), `cut at ${cut}`);
  for (let cut = 0; cut < plain.length; cut += 23) await openChecked(plain.subarray(0, cut), `plain cut at ${cut}`);
});

test('bit-flipped and spliced files open whole or are refused', async () => {
  const next = random(17);
  const deflated = await encoded(fixture());
  const plain = Buffer.concat([Buffer.from('CORVESSA'), Buffer.from([1, 0, 0, 0]), Buffer.from(JSON.stringify(fixture()))]);
  let opened = 0;
  for (let round = 0; round < 300; round++) {
    const bytes = Uint8Array.from(round % 2 ? plain : deflated);
    for (let flips = 1 + Math.floor(next() * 3); flips > 0; flips--) {
      bytes[Math.floor(next() * bytes.length)] ^= 1 << Math.floor(next() * 8);
    }
    if (await openChecked(bytes, `flip round ${round}`)) opened += 1;
  }
  assert.ok(opened > 0, 'some flips land in places that still open');
  const other = await encoded({ ...fixture(), project: { bpm: 90, tracks: 'x', clips: [1, null, { id: 'c9' }] } });
  for (let i = 0; i < 40; i++) {
    const at = Math.floor(next() * Math.min(deflated.length, other.length));
    await openChecked(Buffer.concat([deflated.subarray(0, at), other.subarray(at)]), `splice at ${at}`);
  }
});

test('random bytes and foreign files are refused', async () => {
  const next = random(5);
  for (let round = 0; round < 60; round++) {
    const bytes = Uint8Array.from({ length: Math.floor(next() * 300) }, () => Math.floor(next() * 256));
    if (round % 3 === 0) bytes.set(Buffer.from('CORVESSA\x01\x01\x00\x00').subarray(0, Math.min(12, bytes.length)));
    assert.equal(await openChecked(bytes, `random ${round}`), false);
  }
  const foreign = [
    '{"app":"Other","project":{}}', '{"project":{}}', '{"app":"Corvessa"}', '{"app":"Corvessa","project":"x"}',
    '{"app":"Corvessa","project":[]}', '[]', '"Corvessa"', 'null', '\x89PNG\r\n\x1a\n', '',
  ];
  for (const text of foreign) assert.equal(await openChecked(Buffer.from(text), text), false, text);
  assert.equal(await openChecked(zlib.gzipSync(JSON.stringify(fixture())), 'gzip'), false);
});

test('deeply nested values are refused without exhausting the stack', async () => {
  const depth = 100000;
  const nested = '{"app":"Corvessa","project":{"tracks":[{"deep":' + '['.repeat(depth) + ']'.repeat(depth) + '}]}}';
  assert.equal(await openChecked(Buffer.from(nested), 'deep'), false);
});

test('wrong-typed fields open with defaults and never half-load', async () => {
  const cases = [
    ['tracks as text', (d) => { d.project.tracks = 'tracks'; }],
    ['clips as an object', (d) => { d.project.clips = { a: 1 }; }],
    ['entries that are not records', (d) => { d.project.clips.push(null, 3, 'c', [1]); d.project.tracks.push(false); }],
    ['numbers as text', (d) => { d.project.bpm = '120'; d.project.clips[0].startBeat = 'soon'; d.project.clips[1].length = null; }],
    ['numbers beyond range', (d) => { d.project.clips[0].gain = 1e999; d.view.playhead = -1e999; d.project.bpm = 1e999; }],
    ['sources not a list', (d) => { d.sources = { a: 1 }; }],
    ['sources with bad entries', (d) => { d.sources.push(null, { name: 'no id' }, { id: {} }); d.sources[0].size = 'big'; }],
    ['view and master as text', (d) => { d.view = 'wide'; d.project.master = 'loud'; }],
    ['loop and selection wrong', (d) => { d.view.loop = 5; d.view.timeSelection = 'x'; d.view.snapMode = 'half-ish'; }],
    ['points lists wrong', (d) => { d.project.clips[0].gainPts = 'up'; d.project.clips[1].panPts = [{ r: 'a', v: 1 }, 4, { r: 1, v: 0 }]; }],
    ['track colours and names wrong', (d) => { d.project.tracks[0].color = 5; d.project.tracks[1].color = 'red'; d.project.tracks[1].name = {}; }],
    ['tempo with a bad bpm', (d) => { d.project.tempos.push({ id: 'tm9', beat: 2, bpm: -5 }, { beat: 'x', bpm: 'y' }); }],
  ];
  for (const [label, change] of cases) {
    const document = fixture();
    change(document);
    assert.equal(await openChecked(await encoded(document), label), true, label);
  }
  const document = fixture();
  document.project.tracks = 'text';
  await answering(page, SKIP_MISSING_SONGS, async () => openBytes(await encoded(document), 'T.corvessa', null));
  assert.deepEqual(state.tracks, []);
  assert.deepEqual(state.clips, [], 'clips without their track are left out');
  assert.equal(page.shown.toast.at(-1), 'Opened "T" \u2014 3 clips on missing tracks were left out');
});

test('a newer file opens with what this version knows and keeps its unknown keys on the next save', async () => {
  const document = fixture();
  Object.assign(document, { version: 7, future: { a: [1, 2] } });
  document.project.lanes = ['x'];
  document.project.tracks[0].sends = [{ to: 'bus' }];
  document.view.zoomCurve = 'log';
  document.sources[1].fingerprint = 'abc';
  const bytes = Buffer.concat([Buffer.from('CORVESSA'), Buffer.from([9, 0, 0, 0]), Buffer.from(JSON.stringify(document))]);
  assert.equal(await answering(page, SKIP_MISSING_SONGS, () => openBytes(bytes, 'New.corvessa', null)), true);
  const saved = projectData(null);
  assert.deepEqual(saved.future, { a: [1, 2] });
  assert.equal(saved.version, 1);
  assert.deepEqual(saved.project.lanes, ['x']);
  assert.deepEqual(saved.project.tracks[0].sends, [{ to: 'bus' }]);
  assert.equal(saved.view.zoomCurve, 'log');
  assert.equal(saved.sources.find((s) => s.id === 'Crate/b.wav').fingerprint, 'abc');
  assert.deepEqual(Object.keys(saved).slice(0, 7), ['app', 'version', 'savedAt', 'copyMedia', 'project', 'view', 'sources']);
});
