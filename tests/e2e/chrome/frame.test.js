import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { untilStarted } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

async function loadEditor(options) {
  const editor = await openEditor(session, options);
  await editor.page.goto(session.url + 'index.html');
  await untilStarted(editor.page);
  return editor;
}

const REGIONS = ['transport', 'arranger', 'rulerRow', 'corner', 'btnAddTrack', 'ruler', 'tracksRow', 'headers',
  'laneWrap', 'timeline', 'emptyHint', 'btnExample', 'vcol', 'vscroll', 'hscrollRow', 'hRange',
  'transportBar', 'btnPlay', 'timelineNav', 'splitter', 'bottom', 'library', 'props', 'bpmInput',
  'snapSelect', 'stretchSelect', 'editTools', 'masterMeter', 'clockTime', 'clockBars', 'projName'];
const PRESENT = ['menubar', 'status', 'headersInner', 'hdrResize', 'trackDropLine', 'zoomMarquee', 'vspacer', 'hscroll', 'hspacer',
  'hRangeThumb', 'rangeLeft', 'rangePan', 'rangeRight', 'ctxMenu', 'ctxSub', 'gainTip', 'fxPop', 'toast', 'projInput', 'previewAudio'];
const DIALOGS = ['help', 'exportDlg', 'stemsDlg', 'aboutDlg', 'voiceDlg', 'tuneDlg', 'navigationDlg', 'goToDlg',
  'findDlg', 'noteDlg', 'cleanDlg', 'harmDlg', 'locateDlg', 'replaceDlg', 'saveDlg', 'midiDlg', 'mediaDlg',
  'recoverDlg', 'bmDlg'];

describe('the editor frame in a plain browser', () => {
  test('every region shows, every dialog is hidden, and the page loads cleanly', async () => {
    const { page, errors, context } = await loadEditor();
    for (const id of REGIONS) assert.ok(await page.locator('#' + id).isVisible(), `#${id} is visible`);
    for (const id of PRESENT) assert.equal(await page.locator('#' + id).count(), 1, `#${id} exists`);
    const dialogs = await page.$$eval('body > .modal, body > #help', (els) => els.map((el) => [el.id, el.hidden, getComputedStyle(el).display]));
    assert.deepEqual(dialogs.map(([id]) => id), DIALOGS, 'dialogs in document order');
    for (const [id, hidden, display] of dialogs) assert.deepEqual([id, hidden, display], [id, true, 'none']);
    const layout = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      return {
        ruler: box('rulerRow').height, headers: box('headers').width, bottom: box('bottom').height,
        props: box('props').width, splitter: box('splitter').height, page: document.scrollingElement.scrollHeight,
        order: ['transport', 'arranger', 'transportBar', 'splitter', 'bottom'].map((id) => box(id).top),
      };
    });
    assert.deepEqual([layout.ruler, layout.headers, layout.bottom, layout.props, layout.splitter], [92, 270, 280, 360, 6]);
    assert.deepEqual([...layout.order].sort((a, b) => a - b), layout.order, 'regions stack top to bottom');
    assert.equal(layout.page, 900, 'the page itself never scrolls');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the dark theme variables are on the document root', async () => {
    const { page, context } = await loadEditor();
    const vars = await page.evaluate(() => {
      const style = getComputedStyle(document.documentElement);
      return ['--bg', '--panel', '--panel-2', '--line', '--text', '--muted', '--accent', '--accent-2', '--danger',
        '--header-w', '--ruler-h', '--track-h', '--sb'].map((name) => style.getPropertyValue(name).trim());
    });
    assert.deepEqual(vars, ['#15171c', '#1d2027', '#242832', '#2f3440', '#e4e7ee', '#8b93a5', '#4fb3ff', '#ffb547',
      '#ff5f6d', '270px', '92px', '104px', '22px']);
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(21, 23, 28)');
    await context.close();
  });

  test('an expanded timeline hides the bottom panel; narrow windows pack the navigation tighter', async () => {
    const { page, context } = await loadEditor({ viewport: { width: 1050, height: 700 } });
    const look = () => page.evaluate(() => {
      const display = (id) => getComputedStyle(document.getElementById(id)).display;
      return { bottom: display('bottom'), splitter: display('splitter'), visibleTime: display('visibleTime'),
        zoomWidth: document.getElementById('timeZoom').getBoundingClientRect().width,
        arranger: document.getElementById('arranger').getBoundingClientRect().height,
        bottomHeight: document.getElementById('bottom').getBoundingClientRect().height };
    });
    const narrow = await look();
    assert.deepEqual([narrow.visibleTime, narrow.zoomWidth], ['none', 85]);
    await page.evaluate(() => document.body.classList.add('timeline-expanded'));
    const expanded = await look();
    assert.deepEqual([expanded.bottom, expanded.splitter], ['none', 'none']);
    assert.ok(narrow.bottomHeight > 0, 'the bottom panel shows at first');
    assert.equal(expanded.arranger, narrow.arranger + narrow.bottomHeight + 6, 'the arranger takes the freed height');
    await page.setViewportSize({ width: 1440, height: 900 });
    assert.notEqual((await look()).visibleTime, 'none');
    await context.close();
  });

  test('questions raised from a dialog stack above it', async () => {
    const { page, context } = await loadEditor();
    const topmostOf = (ids) => page.evaluate((shown) => {
      for (const el of document.querySelectorAll('.modal, #help')) el.hidden = !shown.includes(el.id);
      return document.elementFromPoint(innerWidth / 2, innerHeight / 2).closest('.modal, #help')?.id;
    }, ids);
    const pairs = [['exportDlg', 'replaceDlg'], ['stemsDlg', 'saveDlg'], ['exportDlg', 'locateDlg'], ['locateDlg', 'bmDlg'],
      ['bmDlg', 'midiDlg'], ['midiDlg', 'recoverDlg'], ['help', 'goToDlg'], ['navigationDlg', 'mediaDlg'], ['saveDlg', 'mediaDlg']];
    for (const [lower, higher] of pairs) assert.equal(await topmostOf([lower, higher]), higher, `${higher} over ${lower}`);
    const backdrops = await page.evaluate(() => ['exportDlg', 'bmDlg'].map((id) => getComputedStyle(document.getElementById(id)).backgroundColor));
    assert.deepEqual(backdrops, ['rgba(0, 0, 0, 0.6)', 'rgba(0, 0, 0, 0.65)']);
    await context.close();
  });

  test('edits reach the frame: the empty hint, the tempo field, the status line and the toast', async () => {
    const { page, context } = await loadEditor();
    const result = await page.evaluate(async () => {
      const { state } = await import('./app/arrange/model.js');
      const { pushUndo, undo } = await import('./app/arrange/undo.js');
      const { afterEdit } = await import('./app/arrange/edit.js');
      const { setStatus, toast } = await import('./app/ui/feedback.js');
      const hint = document.getElementById('emptyHint');
      pushUndo();
      state.bpm = 133;
      state.clips.push({ id: 'c1', trackId: 't1', sourceId: 'a.wav', startBeat: 0, offset: 0, length: 2 });
      afterEdit();
      const hiddenAfterClip = hint.hidden;
      undo();
      setStatus('load', 'Loading a.wav');
      setStatus('proj', 'Saved');
      toast('First');
      toast('Second message');
      const strip = document.getElementById('toast');
      return [hiddenAfterClip, hint.hidden, document.getElementById('bpmInput').value, document.getElementById('status').textContent,
        strip.textContent, strip.classList.contains('show')];
    });
    assert.deepEqual(result, [true, false, '120', 'Loading a.wav · Saved', 'Second message', true]);
    await context.close();
  });
});

describe('the start sequence in the desktop program', () => {
  // A fake host page API that records the commands it is asked; `startup` is the start-up file.
  const fakeShell = (startup = null) => {
    window.__invoked = [];
    window.__SHELL__ = { core: { invoke: (command) => { window.__invoked.push(command); return Promise.resolve(command === 'startup_file' ? startup : undefined); } } };
  };
  // The copy a run that did not close properly left behind, put in place before the first load.
  const waitingCopy = (copy) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    localStorage.setItem('corvessa:autosave', copy);
  };
  const COPY = JSON.stringify({ at: Date.UTC(2026, 0, 2, 9, 30), name: 'Gig', path: null,
    data: { app: 'Corvessa', version: 1, project: { bpm: 120, tracks: [], clips: [{ id: 'c1' }, { id: 'c2' }] }, sources: [] } });

  test('the start-up file is asked for only once the recovery question is answered; Discard removes the copy first', async () => {
    const editor = await openEditor(session, { initScript: `(${fakeShell})('/sets/next.corvessa'); (${waitingCopy})(${JSON.stringify(COPY)});` });
    const { page } = editor;
    await page.goto(session.url + 'index.html');
    await page.locator('#recoverDlg').waitFor({ state: 'visible' });
    assert.match(await page.locator('#recoverText').textContent(), /unsaved changes to “Gig” \(2 clips\) from /);
    // A key has been handled by the time its press is done.
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#recoverDlg').isVisible(), true, 'Escape does not answer it');
    const asked = () => page.evaluate(() => window.__invoked.filter((c) => ['startup_file', 'read_file'].includes(c)));
    assert.deepEqual(await asked(), []);
    assert.equal(await page.evaluate(() => localStorage.getItem('corvessa:autosave')), COPY, 'the start sequence left the copy alone');
    await page.click('#recoverDiscard');
    await page.waitForFunction(() => window.__invoked.includes('read_file'));
    assert.deepEqual(await asked(), ['startup_file', 'read_file']);
    assert.equal(await page.evaluate(() => localStorage.getItem('corvessa:autosave')), null);
    assert.equal(await page.locator('#recoverDlg').isVisible(), false);
    assert.deepEqual(editor.errors, []);
    await editor.context.close();
  });

  test('with nothing to recover the start-up file is asked for at once, and only in the desktop program', async () => {
    const desktop = await openEditor(session, { initScript: `(${fakeShell})()` });
    await desktop.page.clock.install();
    await desktop.page.goto(session.url + 'index.html');
    await desktop.page.waitForFunction(() => window.__invoked.includes('startup_file'));
    // Every timer the page set runs its course, a minute of them: none asks again.
    await desktop.page.clock.runFor(60_000);
    assert.deepEqual(await desktop.page.evaluate(() => window.__invoked.filter((c) => c === 'startup_file')), ['startup_file']);
    await desktop.context.close();
  });
});
