import { after, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { parseField, validateBindings } from '../../../../page/app/chrome/keys/bindings-check.js';
import { acceptableRecord, defaultNavigationSettings, migrateZoomGestures, NAVIGATION_KEY, navigationSettings } from '../../../../page/app/chrome/keys/navigation-record.js';
import { loadNavigationSettings, navigationStore, persistNavigationSettings, readNavigationSettings, storeNavigationFollow } from '../../../../page/app/chrome/keys/navigation-store.js';
import { view } from '../../../../page/app/ui/view.js';
import { ui } from '../../../../page/app/ui/ui.js';
import { installDomFakes } from '../../support/dom-fakes.js';

const page = installDomFakes();
const stored = page.storage;
const toasts = page.shown.toast;
after(() => clearTimeout(ui.toastTimer));

// A host whose answers the test releases one at a time.
function fakeHost({ file = { path: '/cfg/Sonavell/navigation.json', data: null } } = {}) {
  const host = { writes: [], pending: [], reads: [] };
  host.navigationRead = () => new Promise((resolve, reject) => host.reads.push({ resolve: () => resolve(file), reject }));
  host.navigationWrite = (data) => new Promise((resolve, reject) => {
    host.writes.push(structuredClone(data));
    host.pending.push({ resolve: () => resolve('/cfg/Sonavell/navigation.json'), reject });
  });
  return host;
}
const tick = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  stored.clear();
  toasts.length = 0;
  navigationStore.pathText = 'Stored in this browser';
  navigationStore.queue = Promise.resolve();
});

describe('checking bindings', () => {
  test('the first problem, in table order', () => {
    const cases = [
      [{}, null],
      [{ marker: ['J'], split: ['J'] }, 'J is assigned to both Insert marker and Split at cursor.'],
      [{ tap: ['Shift+ArrowLeft'] }, 'Shift+ArrowLeft is assigned to both Cursor: previous grid line and Tap tempo.'],
      [{ left: ['J'], tap: ['Shift+J'] }, 'Shift+J is assigned to both Cursor: previous grid line and Tap tempo.'],
      [{ tap: ['Alt+F4'] }, 'Alt+F4 belongs to Windows or keyboard focus. Choose another shortcut.'],
      [{ tap: ['Ctrl+Alt+Delete'] }, 'Ctrl+Alt+Delete belongs to Windows or keyboard focus. Choose another shortcut.'],
      [{ tap: ['Shift+Tab'] }, 'Shift+Tab belongs to Windows or keyboard focus. Choose another shortcut.'],
      [{ tap: ['Ctrl+Escape'] }, 'Ctrl+Escape belongs to Windows or keyboard focus. Choose another shortcut.'],
      [{ tap: ['Ctrl+Tab'] }, null],
      [{ tap: ['Cmd+T'] }, 'Unknown shortcut: Cmd+T'],
      [{ tap: ['T', 'T'] }, null],
      [{ 'notes.play': ['M'] }, null],
    ];
    for (const [bindings, message] of cases) assert.equal(validateBindings(bindings), message, JSON.stringify(bindings));
  });

  test('fields split at semicolons and normalise each part', () => {
    assert.deepEqual(parseField(' ctrl+left ;; alt + left; '), ['Ctrl+ArrowLeft', 'Alt+ArrowLeft']);
    assert.deepEqual(parseField(''), []);
    assert.equal(parseField('Ctrl+Left; Hyper+X'), null);
  });
});

describe('the record', () => {
  test('only version 1 with lists of texts is accepted', () => {
    const cases = [
      [{ version: 1, bindings: {} }, true],
      [{ version: 1, bindings: { play: ['Space'] } }, true],
      [{ version: '1', bindings: {} }, false],
      [{ version: 2, bindings: {} }, false],
      [{ version: 1 }, false],
      [{ version: 1, bindings: [] }, false],
      [{ version: 1, bindings: { play: 'Space' } }, false],
      [{ version: 1, bindings: { play: [1] } }, false],
      [null, false],
    ];
    for (const [data, ok] of cases) assert.equal(acceptableRecord(data), ok, JSON.stringify(data));
  });

  test('the zoom gestures move once', () => {
    const record = { ...defaultNavigationSettings(), bindings: { heightUp: ['Ctrl+Shift+ArrowUp', 'BracketRight'], heightDown: ['Ctrl+Shift+ArrowDown'], zoomIn: ['ArrowUp'], 'notes.up': ['Ctrl+Shift+ArrowUp'] } };
    assert.equal(migrateZoomGestures(record), true);
    assert.deepEqual(record.bindings, { heightUp: ['BracketRight'], heightDown: [], zoomIn: ['ArrowUp', 'Ctrl+Shift+ArrowUp'], 'notes.up': ['Ctrl+Shift+ArrowUp'] });
    assert.equal(record.zoomGesturesVersion, 2);
    record.bindings.heightUp.push('Ctrl+Shift+ArrowUp');
    assert.equal(migrateZoomGestures(record), false, 'never runs twice');
    assert.deepEqual(record.bindings.heightUp, ['BracketRight', 'Ctrl+Shift+ArrowUp']);
    const noList = { bindings: {} };
    migrateZoomGestures(noList);
    assert.deepEqual(noList.bindings, {}, 'a command without a list keeps its defaults');
  });

  test('start-up reading: stored fields over the defaults, a broken record ignored', () => {
    readNavigationSettings(null);
    assert.deepEqual({ ...navigationSettings }, { ...defaultNavigationSettings(), zoomGesturesVersion: 2 });
    stored.set(NAVIGATION_KEY, JSON.stringify({ version: 1, stopMode: 'stay', follow: false, bindings: { play: ['P'] } }));
    readNavigationSettings(null);
    assert.deepEqual([navigationSettings.stopMode, navigationSettings.bindings, view.stopMode, view.followPlayhead], ['stay', { play: ['P'] }, 'stay', false]);
    stored.set(NAVIGATION_KEY, '{not json');
    readNavigationSettings(null);
    assert.deepEqual(navigationSettings.bindings, {});
  });
});

describe('storing and the host file', () => {
  test('writes go to the host one after another, each a copy of its moment; a failure does not stop the next', async () => {
    const host = fakeHost();
    readNavigationSettings(host);
    navigationSettings.bindings = { play: ['A'] };
    const first = persistNavigationSettings();
    navigationSettings.bindings = { play: ['B'] };
    const second = persistNavigationSettings();
    assert.equal(JSON.parse(stored.get(NAVIGATION_KEY)).bindings.play[0], 'B', 'local storage at once');
    await tick();
    assert.equal(host.writes.length, 1, 'the second waits for the first');
    host.pending[0].reject(new Error('disk full'));
    await assert.rejects(first, /disk full/);
    await tick();
    assert.deepEqual(host.writes.map((w) => w.bindings.play[0]), ['A', 'B']);
    host.pending[1].resolve();
    await second;
    assert.equal(navigationStore.pathText, '/cfg/Sonavell/navigation.json');
  });

  test('the host file wins at start unless a change was stored before it answered', async () => {
    const data = { version: 1, stopMode: 'stay', follow: false, bindings: { play: ['Ctrl+P'], heightUp: ['Ctrl+Shift+ArrowUp'] } };
    let host = fakeHost({ file: { path: '/p', data } });
    readNavigationSettings(host);
    const loading = loadNavigationSettings();
    host.reads[0].resolve();
    await loading;
    assert.deepEqual([navigationSettings.bindings.play, navigationSettings.bindings.heightUp, navigationSettings.stopMode, view.followPlayhead], [['Ctrl+P'], [], 'stay', false]);
    await tick();
    assert.equal(host.writes.length, 1, 'the migrated file is stored at once');

    stored.clear();
    host = fakeHost({ file: { path: '/p', data: { ...data, bindings: { play: ['Ctrl+P'] } } } });
    readNavigationSettings(host);
    const late = loadNavigationSettings();
    storeNavigationFollow(true);
    host.reads[0].resolve();
    await late;
    assert.deepEqual(navigationSettings.bindings, {}, 'the change made first wins');
  });

  test('a file with a combination that does not parse is ignored; a failed read says so', async () => {
    let host = fakeHost({ file: { path: '/p', data: { version: 1, bindings: { play: ['Hyper+P'] } } } });
    readNavigationSettings(host);
    let loading = loadNavigationSettings();
    host.reads[0].resolve();
    await loading;
    assert.deepEqual(navigationSettings.bindings, {});
    assert.equal(navigationStore.pathText, '/p');
    host = fakeHost();
    readNavigationSettings(host);
    loading = loadNavigationSettings();
    host.reads[0].reject(new Error('expected value at line 1 column 2'));
    await loading;
    assert.deepEqual(toasts, ['Navigation settings could not be loaded: expected value at line 1 column 2']);
  });
});
