// Finding a project's songs in a plain browser page: the folder-search rules, the stems repair,
// the id counter after loading hostile ids, and the locate dialog's texts and closing.
import '../support/web-platform.js';
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDomFakes } from '../support/dom-fakes.js';

const page = installDomFakes();
const { editor, state } = await import('../../../page/app/arrange/model.js');
const { newId } = await import('../../../page/app/arrange/ids.js');
const { fillHooks } = await import('../../../page/app/hooks.js');
const { folderMatch } = await import('../../../page/app/project/folder-search.js');
const { followedTempo, linkLooseStems, linedUpText, moveClipsToNewFirstBeat, repairStems } = await import('../../../page/app/project/stem-repair.js');
const { locateMissing } = await import('../../../page/app/project/locate-dialog.js');
const { loadProject } = await import('../../../page/app/project/load.js');
const { setDirty } = await import('../../../page/app/project/unsaved.js');
const { SKIP_MISSING_SONGS, answering } = await import('../support/dialog-answers.js');

fillHooks({ setDirty });

const entry = (path, size = 100) => ({ path, file: { name: path.split('/').pop(), size } });
const saved = (fields) => ({ id: 'Crate/x', name: 'song.wav', path: 'Old/song.wav', folder: 'Crate', size: 100, ...fields });

describe('searching a folder for a missing song', () => {
  const entries = [entry('Sub/song.wav', 70), entry('old/SONG.wav', 55), entry('A/song.wav', 100), entry('B/song.wav', 100)];
  const cases = [
    ['its old place, letter case aside, in a folder of its old name', saved({}), 'Crate', 'old/SONG.wav'],
    ['not its old place in a folder of another name: the first of its name and size', saved({}), 'Other', 'A/song.wav'],
    ['an old place that is not there: name and size', saved({ path: 'Gone/song.wav' }), 'Crate', 'A/song.wav'],
    ['no file of its size: the first of its name', saved({ size: 999, path: null }), 'Other', 'Sub/song.wav'],
    ['an unknown size takes the first of its name', saved({ size: 0, path: 'x' }), 'Crate', 'Sub/song.wav'],
    ['a name nowhere in the folder', saved({ name: 'other.wav', path: 'x' }), 'Crate', null],
    ['names match exactly, letter case included', saved({ name: 'Song.wav', path: 'x' }), 'Crate', null],
  ];
  for (const [label, song, folder, expected] of cases) {
    test(label, () => assert.equal(folderMatch(song, entries, folder)?.path ?? null, expected));
  }
});

describe('stems measured separately', () => {
  const STEMS = '/music/Song (4 stems)';
  const stem = (name, fields) => ({ id: name, name, path: name, folder: null, absPath: `${STEMS}/${name}`, bpm: 120, firstBeat: 0.5, detectedBpm: 120, beatmatch: true, ...fields });

  test('a loose file named like a stem joins the stems folder of a source with its tempo and first beat', () => {
    const cases = [
      ['vocals.wav', { bpm: 120, firstBeat: 0.5 }, STEMS],
      ['Drums (converted).wav', { bpm: 120, firstBeat: 0.5 }, STEMS],
      ['BASS_take.wav', { bpm: 120, firstBeat: 0.5 }, null], // no word boundary after "bass"
      ['bassline.wav', { bpm: 120, firstBeat: 0.5 }, null],
      ['guitar.wav', { bpm: 121, firstBeat: 0.5 }, null],
      ['piano.wav', { bpm: 120, firstBeat: 0.25 }, null],
      ['other.wav', { bpm: 120 }, null], // absent first beat counts as 0, not 0.5
      ['song.wav', { bpm: 120, firstBeat: 0.5 }, null],
    ];
    for (const [name, timing, expected] of cases) {
      const loose = { id: name, name, path: name, folder: 'Voices', ...timing };
      const withZero = stem('drums.wav', { firstBeat: undefined });
      linkLooseStems([loose, stem('drums.wav'), withZero]);
      assert.equal(loose.stemOf ?? null, name === 'other.wav' ? STEMS : expected, name);
    }
  });

  test('clips at the old first beat move to the new one, others stay', () => {
    const src = { id: 's', firstBeat: 0.75 };
    const clips = [0.5, 0.50009, 0.5002, 3, 0.5].map((offset, i) => ({ id: `c${i}`, sourceId: i === 4 ? 'other' : 's', offset }));
    moveClipsToNewFirstBeat(clips, [{ src, oldBpm: 118, oldFirstBeat: 0.5 }]);
    assert.deepEqual(clips.map((c) => c.offset), [0.75, 0.75, 0.5002, 3, 0.5]);
    moveClipsToNewFirstBeat(clips, [{ src: { id: 's' }, oldBpm: 118, oldFirstBeat: 0.75 }]);
    assert.deepEqual(clips.map((c) => c.offset), [0, 0, 0.5002, 3, 0.5], 'no first beat counts as 0');
  });

  test('the project tempo follows the first changed stem when it had come from it', () => {
    const change = (oldBpm, bpm) => ({ src: { bpm }, oldBpm, oldFirstBeat: 0 });
    const cases = [
      ['taken from the stem', { bpm: 118.005, tempos: [] }, [change(118, 120)], 120],
      ['another tempo', { bpm: 118.02, tempos: [] }, [change(118, 120)], 118.02],
      ['only the first change counts', { bpm: 100, tempos: [] }, [change(118, 120), change(100, 120)], 100],
      ['tempo changes keep it', { bpm: 118, tempos: [{ beat: 4, bpm: 90 }] }, [change(118, 120)], 118],
      ['a stem left without tempo', { bpm: 118, tempos: [] }, [change(118, null)], 118],
      ['nothing changed', { bpm: 118, tempos: [] }, [], 118],
    ];
    for (const [label, arrangement, changes, expected] of cases) assert.equal(followedTempo(arrangement, changes), expected, label);
  });

  test('one timing for every stem of a song, its clips and the project tempo following', async () => {
    const drums = stem('drums.wav', { bpm: 124, detectedBpm: 124, firstBeat: 0.4 });
    const vocals = stem('vocals.wav', { bpm: 118, detectedBpm: 118, firstBeat: 0.9 });
    const arrangement = {
      bpm: 118, tempos: [],
      clips: [{ id: 'c1', sourceId: 'vocals.wav', offset: 0.9 }, { id: 'c2', sourceId: 'vocals.wav', offset: 4 }, { id: 'c3', sourceId: 'drums.wav', offset: 0.4 }],
    };
    assert.equal(await repairStems([vocals, drums], arrangement), 1);
    assert.deepEqual([vocals.bpm, vocals.firstBeat], [124, 0.4], 'the drums lead the timing');
    assert.deepEqual(arrangement.clips.map((c) => c.offset), [0.4, 4, 0.4]);
    assert.equal(arrangement.bpm, 124);
    assert.equal(await repairStems([vocals, drums], arrangement), 0, 'lined up stems stay as they are');
  });

  test('the message counts the stems', () => {
    assert.equal(linedUpText(1), 'Lined up 1 stem that were out of time with each other \u2014 save to keep it');
    assert.equal(linedUpText(3), 'Lined up 3 stems that were out of time with each other \u2014 save to keep it');
  });
});

const project = (fields) => ({ app: 'Corvessa', project: { bpm: 120, clips: [], ...fields, tracks: [{ id: 't1' }, ...(fields.tracks ?? [])] } });

beforeEach(() => {
  editor.sources.clear();
  editor.libOrder.length = 0;
  page.shown.toast.length = 0;
  page.shown.status.length = 0;
});

test('after loading, new ids lie past every loaded id, however strange the ids are', async () => {
  const clip = (id, group) => ({ id, trackId: 't1', sourceId: 'x', startBeat: 0, offset: 0, length: 1, gain: 1, group });
  const cases = [
    ['t3, t12 and c40 with the counter at 5', 5, { tracks: [{ id: 't3' }, { id: 't12' }], clips: [clip('c40')] }, 'c41'],
    ['a group id counts', 5, { clips: [clip('c7', 'g90')] }, 'c91'],
    ['the counter never goes back', 500, { clips: [clip('c40')] }, 'c501'],
    ['huge ids are passed over', 5, { clips: [clip('c99999999999999999999'), clip('c8', 'g1e999')] }, 'c9'],
    // the track whose id is no id is renumbered past 42
    ['ids without a number and of other kinds', 5,
      { tracks: [{ id: 'track' }, { id: { n: 70 } }], markers: [{ id: 'm-', beat: 0 }, { id: 'm12x', beat: 0 }], regions: [{ id: 42, beat: 0, endBeat: 1 }] }, 'c44'],
    ['tempo changes and markers count', 5, { tempos: [{ id: 'tm66', beat: 4, bpm: 100 }], markers: [{ id: 'm70', beat: 0 }] }, 'c71'],
  ];
  for (const [label, counter, arrangement, next] of cases) {
    editor.uid = counter;
    await answering(page, SKIP_MISSING_SONGS, () => loadProject(project(arrangement), 'Ids', null));
    assert.equal(newId('c'), next, label);
  }
});

test('a project whose stems were measured apart opens lined up, unsaved, with the message', async () => {
  const dir = '/music/Song (4 stems)';
  const undecodable = { arrayBuffer: async () => { throw new Error('not audio'); } };
  const inLibrary = (name) => ({ id: `Mix/${name}`, name, path: name, folder: 'Mix', size: 10, file: { ...undecodable, name, size: 10 },
    absPath: `${dir}/${name}`, stretches: new Map(), stretchPending: new Set() });
  for (const src of [inLibrary('drums.wav'), inLibrary('vocals.wav')]) editor.sources.set(src.id, src);
  const song = (name, bpm, firstBeat) => ({ id: `Mix/${name}`, name, path: name, folder: 'Mix', size: 10, bpm, detectedBpm: bpm, firstBeat, beatmatch: true });
  const clip = (id, sourceId, offset) => ({ id, trackId: 't1', sourceId, startBeat: 0, offset, length: 1, gain: 1 });
  const document = {
    ...project({ bpm: 117.995, tracks: [{ id: 't1' }], clips: [clip('c1', 'Mix/vocals.wav', 0.9), clip('c2', 'Mix/drums.wav', 0.4)] }),
    sources: [song('vocals.wav', 118, 0.9), song('drums.wav', 124, 0.4)],
  };
  await answering(page, SKIP_MISSING_SONGS, () => loadProject(document, 'Old Stems', null));
  assert.deepEqual(state.clips.map((c) => c.offset), [0.4, 0.4]);
  assert.equal(state.bpm, 124, 'the project tempo had come from the vocals');
  assert.equal(editor.sources.get('Mix/vocals.wav').bpm, 124);
  assert.equal(editor.unsaved, true);
  assert.deepEqual(page.shown.toast, ['Opened "Old Stems"', 'Lined up 1 stem that were out of time with each other — save to keep it']);
  assert.equal(page.element('#status').textContent, '');
});

describe('the locate dialog', () => {
  const missing = () => [
    saved({ id: 'Crate/a.wav', name: 'a.wav', path: 'a.wav', folder: 'Crate' }),
    saved({ id: 'b.wav', name: '<b onmouseover="x">b</b>.wav', path: 'b.wav', folder: null }),
    saved({ id: 'Live/c.wav', name: 'c.wav', path: 'c.wav', folder: 'Live "Set" <1>' }),
  ];
  const rowTexts = () => page.element('#locList').children.map((row) => [row.tagName, row.textContent, row.children[1]?.className ?? null]);

  test('lists each missing song by name, as text, with the folder it was in', async () => {
    const finding = { found: new Map(), missing: missing() };
    const closed = locateMissing(finding);
    assert.equal(page.element('#locateDlg').hidden, false);
    assert.deepEqual(rowTexts(), [
      ['LI', 'a.wav \u2014 was in \u201cCrate\u201d', 'was'],
      ['LI', '<b onmouseover="x">b</b>.wav', null],
      ['LI', 'c.wav \u2014 was in \u201cLive "Set" <1>\u201d', 'was'],
    ]);
    assert.equal(page.element('#locList').children[1].children[0].text, '<b onmouseover="x">b</b>.wav', 'the name is a text child');
    assert.equal(page.element('#locFolders').children.length, 0, 'no remembered folders to allow');
    await page.element('#locSkip').click();
    await closed;
    assert.equal(page.element('#locateDlg').hidden, true);
    assert.equal(finding.missing.length, 3, '"Open without them" leaves them missing');
  });

  test('a browser that cannot pick folders says so; a picked folder is searched and the dialog closes with the last song', async () => {
    editor.libOrder.push('Elsewhere/z.wav'); // a library of its own stays as it is
    const finding = { found: new Map(), missing: missing() };
    const closed = locateMissing(finding);
    delete globalThis.showDirectoryPicker;
    await page.element('#locBrowse').click();
    assert.deepEqual(page.shown.toast, ['This browser cannot browse folders']);
    const fileHandle = (name, size) => ({ kind: 'file', name, getFile: async () => ({ name, size }) });
    const folder = (name, children) => ({ kind: 'directory', name, values: async function* () { yield* children; } });
    globalThis.showDirectoryPicker = async () => folder('Crate', [fileHandle('a.wav', 100), folder('Deep', [fileHandle('c.wav', 5)])]);
    await page.element('#locBrowse').click();
    assert.deepEqual(page.shown.status.slice(-2), ['Searching \u201cCrate\u201d\u2026', '']);
    assert.deepEqual([...finding.found.keys()], ['Crate/a.wav', 'Live/c.wav']);
    assert.equal(finding.found.get('Live/c.wav').path, 'Deep/c.wav');
    assert.deepEqual(rowTexts().map(([, text]) => text), ['<b onmouseover="x">b</b>.wav']);
    assert.equal(page.element('#locateDlg').hidden, false, 'one song is still missing');
    globalThis.showDirectoryPicker = async () => folder('Loose', [fileHandle('<b onmouseover="x">b</b>.wav', 100)]);
    await page.element('#locBrowse').click();
    await closed;
    assert.equal(page.element('#locateDlg').hidden, true, 'closed by itself');
    assert.deepEqual(finding.missing, []);
    globalThis.showDirectoryPicker = async () => { throw new DOMException('The user aborted a request.', 'AbortError'); };
    const again = { found: new Map(), missing: missing() };
    const open = locateMissing(again);
    await page.element('#locBrowse').click();
    assert.equal(again.missing.length, 3, 'a cancelled pick changes nothing');
    await page.element('#locSkip').click();
    await open;
  });
});
