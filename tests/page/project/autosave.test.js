// The autosave copy: when it is written and removed, what a full storage does, the start-up
// recovery question's text and its order against the follow-up.
import '../support/web-platform.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDomFakes } from '../support/dom-fakes.js';

const page = installDomFakes();
const listeners = new Map();
Object.assign(globalThis.document, {
  visibilityState: 'visible',
  addEventListener: (type, fn) => listeners.set(type, fn),
});

const { editor, state } = await import('../../../page/app/arrange/model.js');
const { AUTOSAVE_KEY, autosave, autosaving, clearAutosave, endAutosave, startAutosave } = await import('../../../page/app/project/autosave.js');
const { offerRecovery, recoveryText } = await import('../../../page/app/project/recovery.js');

const TRACK = { id: 't1', name: 'A', height: 104 };
const CLIP = { id: 'c2', trackId: 't1', sourceId: 's1', startBeat: 0, offset: 0, length: 4, gain: 1 };
const stored = () => page.storage.get(AUTOSAVE_KEY);
const entry = (fields) => JSON.stringify({ at: Date.UTC(2026, 2, 5, 14, 7), name: 'Set', path: null, data: { project: { clips: [CLIP] } }, ...fields });

beforeEach(() => {
  page.storage.clear();
  page.shown.toast.length = 0;
  Object.assign(state, { tracks: [TRACK], clips: [CLIP] });
  Object.assign(editor, { unsaved: true, projectName: 'Set', projectHandle: null });
  Object.assign(autosaving, { autosaveReady: true, pendingRecovery: null, toldFull: false });
});

test('a copy is written only when ready, unsaved and not empty', () => {
  const cases = [
    [{ ready: true, unsaved: true, tracks: [TRACK], clips: [CLIP] }, true],
    [{ ready: true, unsaved: true, tracks: [TRACK], clips: [] }, true],
    [{ ready: true, unsaved: true, tracks: [], clips: [] }, false],
    [{ ready: true, unsaved: false, tracks: [TRACK], clips: [CLIP] }, false],
    [{ ready: false, unsaved: true, tracks: [TRACK], clips: [CLIP] }, false],
  ];
  for (const [{ ready, unsaved, tracks, clips }, writes] of cases) {
    page.storage.clear();
    autosaving.autosaveReady = ready;
    editor.unsaved = unsaved;
    Object.assign(state, { tracks, clips });
    autosave();
    assert.equal(page.storage.has(AUTOSAVE_KEY), writes, JSON.stringify({ ready, unsaved, tracks: tracks.length, clips: clips.length }));
  }
});

test('the copy holds the time, the name, the desktop path and the document without copy names', () => {
  editor.projectHandle = { desktop: true, path: '/sets/Set.corvessa', name: 'Set.corvessa' };
  const before = Date.now();
  autosave();
  const copy = JSON.parse(stored());
  assert.ok(copy.at >= before && copy.at <= Date.now());
  assert.equal(copy.name, 'Set');
  assert.equal(copy.path, '/sets/Set.corvessa');
  assert.deepEqual(copy.data.project.clips, [CLIP]);
  editor.projectHandle = { name: 'Set.corvessa', createWritable() {} };
  autosave();
  assert.equal(JSON.parse(stored()).path, null, 'a browser handle has no path to keep');
});

test('clearing waits for the recovery question unless forced', () => {
  for (const [ready, force, removes] of [[false, false, false], [false, true, true], [true, false, true]]) {
    page.storage.set(AUTOSAVE_KEY, entry());
    autosaving.autosaveReady = ready;
    clearAutosave(force);
    assert.equal(page.storage.has(AUTOSAVE_KEY), !removes, JSON.stringify({ ready, force }));
  }
});

test('a full storage skips the copy and says so once; other refusals stay silent', () => {
  const setItem = localStorage.setItem;
  try {
    localStorage.setItem = () => { throw new DOMException('Storage is full', 'SecurityError'); };
    autosave();
    assert.deepEqual(page.shown.toast, []);
    localStorage.setItem = () => { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
    autosave();
    autosave();
    assert.deepEqual(page.shown.toast, ['Autosave failed: there is no room to keep a copy \u2014 save the project to keep your changes']);
  } finally {
    localStorage.setItem = setItem;
  }
  autosave();
  assert.ok(stored(), 'once there is room again the copy is written');
});

test('the entry of the last run is read at start; hiding the page copies; the agreed close removes it for good', () => {
  const cases = [[entry(), 'Set'], ['{not json', null], ['"text"', null], [undefined, null]];
  for (const [text, name] of cases) {
    page.storage.clear();
    if (text !== undefined) page.storage.set(AUTOSAVE_KEY, text);
    startAutosave();
    clearInterval(autosaving.timer);
    assert.equal(autosaving.pendingRecovery?.name ?? null, name, String(text));
  }
  page.storage.clear();
  document.visibilityState = 'visible';
  listeners.get('visibilitychange')();
  assert.equal(stored(), undefined, 'becoming visible writes nothing');
  document.visibilityState = 'hidden';
  listeners.get('visibilitychange')();
  assert.ok(stored());
  endAutosave();
  assert.equal(stored(), undefined);
  listeners.get('visibilitychange')();
  assert.equal(stored(), undefined, 'nothing is written while the window goes');
});

test('the recovery text names the project, its clip count, the date and the time', () => {
  const at = new Date(2026, 2, 5, 14, 7).getTime();
  const cases = [
    [{ name: 'Friday set', clips: [CLIP] }, '\u201cFriday set\u201d (1 clip) from 5.3.2026 14:07.'],
    [{ name: '<b>Mix</b>', clips: [CLIP, CLIP, CLIP] }, '\u201c<b>Mix</b>\u201d (3 clips) from 5.3.2026 14:07.'],
    [{ name: 'Empty', clips: 'none' }, '\u201cEmpty\u201d (0 clips) from 5.3.2026 14:07.'],
  ];
  for (const [{ name, clips }, end] of cases) {
    const text = recoveryText({ at, name, data: { project: { clips } } }, 'de-DE');
    assert.equal(text, `Sonavell didn't close properly last time. There are unsaved changes to ${end}`);
  }
});

test('nothing to recover runs the follow-up at once; Discard removes the entry only once answered', async () => {
  page.element('#recoverDlg').hidden = true;
  for (const pending of [null, { name: 'Set', data: {} }, { name: 'Set', data: { project: null } }]) {
    Object.assign(autosaving, { autosaveReady: false, pendingRecovery: pending });
    let followed = 0;
    await offerRecovery(() => followed++);
    assert.equal(followed, 1);
    assert.equal(autosaving.autosaveReady, true);
    assert.equal(page.element('#recoverDlg').hidden, true, 'no question');
  }
  page.storage.set(AUTOSAVE_KEY, entry());
  Object.assign(autosaving, { autosaveReady: false, pendingRecovery: JSON.parse(entry()) });
  const order = [];
  const offered = offerRecovery(() => order.push(['follow-up', page.storage.has(AUTOSAVE_KEY)]));
  assert.equal(page.element('#recoverDlg').hidden, false);
  assert.equal(document.activeElement, page.element('#recoverYes'));
  clearAutosave(false);
  autosave();
  assert.equal(stored(), entry(), 'neither saving marks nor autosaves touch the entry while the question is open');
  page.element('#recoverDiscard').click();
  await offered;
  assert.deepEqual(order, [['follow-up', false]]);
  assert.equal(page.element('#recoverDlg').hidden, true);
});
