// Track headers and the effects panel in Chromium: linked volume over a track selection, pan
// detent, mute over the selection, renaming, the panel's opening and closing rules, sliders
// that glide live or wait for their release, and the automation menu.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { untilDrawn } from '../support/arrangement.js';
import { openEditor, startPageSession } from '../support/browser.js';
import { pickerScript } from '../support/pickers.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session?.close());

// After the page's first frame and the task that follows it: the first headers of the page are
// built ahead by then, so the tests below use those for their first tracks.
async function openEmptyMixer() {
  const editor = await openEditor(session);
  await editor.page.goto(session.url + 'index.html');
  await untilDrawn(editor.page);
  await editor.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  return editor;
}

// Three tracks, the first two selected together; restarts of playback (its play requests) are
// counted while "playing" (no audio graph exists, so every effects change would rebuild it).
async function openMixer() {
  const editor = await openEmptyMixer();
  await editor.page.evaluate(async () => {
    const { addTrackCommand } = await import('/app/arrange/tracks.js');
    const { editor: ed, state } = await import('/app/arrange/model.js');
    const { renderHeaders } = await import('/app/mixer/track-headers.js');
    const { playback } = await import('/app/audio/playback.js');
    for (let i = 0; i < 3; i++) addTrackCommand(i);
    state.tracks[1].volume = 0.5;
    state.tracks[2].volume = 0;
    for (const t of state.tracks) ed.trackSel.add(t.id);
    const requests = playback.playRequest;
    Object.defineProperty(window, 'restarts', { get: () => playback.playRequest - requests });
    window.model = { state, ed };
    renderHeaders();
  });
  return editor;
}

const header = (page, i) => page.locator('#headersInner .thead').nth(i);
const volumes = (page) => page.evaluate(() => window.model.state.tracks.map((t) => t.volume));

// Moves a range input to `value` as a drag would: press, input events, release.
function dragSlider(locator, value) {
  return locator.evaluate((input, v) => {
    input.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    for (const step of [Number(input.value) + (v - Number(input.value)) / 2, v]) {
      input.value = String(step);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }
    const before = window.restarts;
    input.dispatchEvent(new Event('change', { bubbles: true }));
    return before;
  }, value);
}

describe('track headers', () => {
  test('a page without tracks shows no header', async () => {
    const { page, context } = await openEmptyMixer();
    assert.equal(await page.locator('#headersInner').evaluate((inner) => inner.childElementCount), 0);
    await context.close();
  });

  test('volume moves every selected track by the same dB; a silent one stays silent; pan snaps to the centre', async () => {
    const { page, context } = await openMixer();
    assert.deepEqual(await header(page, 2).locator('.th-vol').evaluate((row) => [row.querySelector('input').value, row.querySelector('.th-value').textContent]),
      ['-61', '-Inf dB']);
    await dragSlider(header(page, 0).locator('.th-vol input'), 3);
    const [a, b, c] = await volumes(page);
    assert.ok(Math.abs(20 * Math.log10(a) - 3) < 1e-9 && Math.abs(20 * Math.log10(b) - (20 * Math.log10(0.5) + 3)) < 1e-9, `${a} ${b}`);
    assert.equal(c, 0);
    assert.equal(await header(page, 1).locator('.th-vol .th-value').textContent(), '-3.0 dB');
    await dragSlider(header(page, 0).locator('.th-vol input'), -61);
    assert.equal((await volumes(page))[0], 0);
    await dragSlider(header(page, 0).locator('.th-vol input'), -60.9);
    assert.equal(await header(page, 0).locator('.th-vol .th-value').textContent(), '-60.9 dB');
    await header(page, 1).locator('.th-vol input').dblclick();
    assert.equal((await volumes(page))[1], 1, 'double-click: 0 dB for this track only');

    await dragSlider(header(page, 0).locator('.th-pan input'), 0.03);
    assert.deepEqual(await page.evaluate(() => window.model.state.tracks.map((t) => t.pan)), [0, 0, 0]);
    assert.equal(await header(page, 0).locator('.th-pan .th-value').textContent(), 'Center');
    await dragSlider(header(page, 0).locator('.th-pan input'), -0.5);
    assert.deepEqual(await page.evaluate(() => window.model.state.tracks.map((t) => t.pan)), [-0.5, 0, 0], 'pan moves its own track only');
    assert.equal(await header(page, 0).locator('.th-pan .th-value').textContent(), '50% L');
    await context.close();
  });

  test('mute acts on the selection it belongs to, or on its own track; neither takes an undo step', async () => {
    const { page, context } = await openMixer();
    await page.evaluate(() => { window.model.ed.trackSel.delete(window.model.state.tracks[2].id); });
    const undoDepth = () => page.evaluate(async () => (await import('/app/arrange/undo.js')).undoStack.length);
    const depth = await undoDepth();
    await header(page, 0).locator('.th-mute').click();
    assert.deepEqual(await page.evaluate(() => window.model.state.tracks.map((t) => t.mute)), [true, true, false]);
    await header(page, 2).locator('.th-solo').click();
    assert.deepEqual(await page.evaluate(() => window.model.state.tracks.map((t) => !!t.solo)), [false, false, true]);
    assert.deepEqual(await page.$$eval('#headersInner .th-mute', (b) => b.map((x) => x.classList.contains('on'))), [true, true, false]);
    assert.equal(await undoDepth(), depth);
    await context.close();
  });

  test('headers stay when tracks are restored or reordered, show the new records and act on them', async () => {
    const { page, context } = await openMixer();
    await page.evaluate(() => {
      window.model.ed.trackSel.clear();
      window.firstHeader = document.querySelector('#headersInner .thead');
    });
    await header(page, 0).locator('.th-mute').click();
    await page.evaluate(async () => {
      const { pushUndo, undo } = await import('/app/arrange/undo.js');
      const { renderHeaders } = await import('/app/mixer/track-headers.js');
      pushUndo();
      const { state } = window.model;
      Object.assign(state.tracks[0], { name: 'Renamed', volume: 0.25, pan: 0.5 });
      state.tracks.reverse();
      renderHeaders();
      undo();
    });
    const shown = await page.$$eval('#headersInner .thead', (heads) => heads.map((h) => [
      h.querySelector('.th-num').textContent, h.querySelector('.th-name').value, h.querySelector('.th-mute').classList.contains('on'),
      h.querySelector('.th-vol .th-value').textContent, h.querySelector('.th-pan .th-value').textContent]));
    assert.deepEqual(shown, [['1', 'Track 1', true, '0.0 dB', 'Center'], ['2', 'Track 2', false, '-6.0 dB', 'Center'], ['3', 'Track 3', false, '-Inf dB', 'Center']]);
    assert.equal(await page.evaluate(() => document.querySelector('#headersInner .thead') === window.firstHeader), true, 'the header was kept');
    await header(page, 0).locator('.th-mute').click();
    await header(page, 1).locator('.th-solo').click();
    assert.deepEqual(await page.evaluate(() => window.model.state.tracks.map((t) => [!!t.mute, !!t.solo])), [[false, false], [false, true], [false, false]],
      'the buttons act on the restored records');
    await context.close();
  });

  test('headers of tracks that are gone serve new tracks: they show the new records and act on them', async () => {
    const { page, context } = await openMixer();
    await header(page, 0).locator('.th-mute').click();
    await page.evaluate(async () => {
      const { addTrack } = await import('/app/arrange/tracks.js');
      const { renderHeaders } = await import('/app/mixer/track-headers.js');
      const { state, ed } = window.model;
      window.oldHeaders = [...document.querySelectorAll('#headersInner .thead')];
      ed.trackSel.clear();
      state.tracks.length = 0;
      for (const name of ['Bass', 'Drums']) addTrack(name);
      state.tracks[1].pan = -0.5;
      renderHeaders();
    });
    const shown = await page.$$eval('#headersInner .thead', (heads) => heads.map((h) => [
      h.querySelector('.th-num').textContent, h.querySelector('.th-name').value, h.querySelector('.th-mute').classList.contains('on'),
      h.querySelector('.th-vol .th-value').textContent, h.querySelector('.th-pan .th-value').textContent, h.classList.contains('sel')]));
    assert.deepEqual(shown, [['1', 'Bass', false, '0.0 dB', 'Center', false], ['2', 'Drums', false, '0.0 dB', '50% L', false]]);
    assert.equal(await page.evaluate(() => [...document.querySelectorAll('#headersInner .thead')].every((h) => window.oldHeaders.includes(h))), true,
      'the old headers were reused');
    await header(page, 1).locator('.th-solo').click();
    assert.deepEqual(await page.evaluate(() => window.model.state.tracks.map((t) => [t.name, !!t.mute, !!t.solo])), [['Bass', false, false], ['Drums', false, true]],
      'the buttons act on the new records');
    await context.close();
  });

  test('headers out of view wait behind blocks of their height, then are built after a frame, on a scroll or when needed', async () => {
    const { page, context } = await openMixer();
    // 40 tracks new to an emptied panel, the 21st twice as tall; `built` lists which rows have a header.
    await page.evaluate(async () => {
      const { addTrack } = await import('/app/arrange/tracks.js');
      const { renderHeaders } = await import('/app/mixer/track-headers.js');
      window.headerRows = () => [...document.querySelector('#headersInner').children].map((child) => ({
        built: child.classList.contains('thead'), height: child.getBoundingClientRect().height, top: child.getBoundingClientRect().top,
        number: child.querySelector('.th-num')?.textContent ?? null,
      }));
      window.fortyNewTracks = () => {
        const { state, ed } = window.model;
        ed.trackSel.clear();
        state.tracks.length = 0;
        renderHeaders();
        for (let i = 0; i < 40; i++) addTrack(`Lane ${i + 1}`);
        state.tracks[20].height = 208;
        renderHeaders();
      };
    });
    const [waiting, scrolled, panelBottom] = await page.evaluate(async () => {
      const { view } = await import('/app/ui/view.js');
      const { updateScrollExtent } = await import('/app/timeline/scroll-extent.js');
      window.fortyNewTracks();
      const before = window.headerRows();
      view.scrollY = 2500;
      updateScrollExtent();
      return [before, window.headerRows(), document.querySelector('#headers').getBoundingClientRect().bottom];
    });
    const inView = waiting.filter((row) => row.top < panelBottom);
    assert.ok(inView.every((row) => row.built) && waiting.some((row) => !row.built), JSON.stringify(waiting.map((row) => row.built)));
    assert.deepEqual(waiting.map((row) => row.height), scrolled.map((row) => row.height), 'the blocks hold the rows\' heights');
    assert.equal(waiting[20].height, 208);
    assert.deepEqual(scrolled.map((row) => row.number), Array.from({ length: 40 }, (_, i) => String(i + 1)), 'a scroll builds them');

    const renaming = await page.evaluate(async () => {
      const { view } = await import('/app/ui/view.js');
      const { renameFocusedTrack } = await import('/app/chrome/rename-track.js');
      view.scrollY = 0;
      window.fortyNewTracks();
      window.model.ed.focusTrackId = window.model.state.tracks[39].id;
      renameFocusedTrack();
      const panel = document.querySelector('#headers').getBoundingClientRect();
      const row = document.activeElement.closest('.thead').getBoundingClientRect();
      return { name: document.activeElement.value, panelScrolled: document.querySelector('#headers').scrollTop,
        inView: row.top >= panel.top && row.bottom <= panel.bottom };
    });
    assert.deepEqual(renaming, { name: 'Lane 40', panelScrolled: 0, inView: true },
      'F2 reaches a header that was still to be built, scrolled into view with the lanes');

    const grown = await page.evaluate(async () => {
      const { view } = await import('/app/ui/view.js');
      const { updateScrollExtent } = await import('/app/timeline/scroll-extent.js');
      window.fortyNewTracks();
      view.scrollY = 0;
      updateScrollExtent();
      document.querySelector('#bottom').style.setProperty('--bottom-h', '60px');
      // Observers are called in the order they were made, so this one comes after the panel's.
      await new Promise((resolve) => new ResizeObserver((_, observer) => { observer.disconnect(); resolve(); }).observe(document.querySelector('#headers')));
      const { top, bottom } = document.querySelector('#headers').getBoundingClientRect();
      return window.headerRows().map((row) => ({ built: row.built, shown: row.top < bottom && row.top + row.height > top }));
    });
    assert.ok(grown.every((row) => row.built || !row.shown) && grown.filter((row) => row.shown).length > inView.length,
      `the rows a taller panel shows are built before it is drawn: ${JSON.stringify(grown)}`);

    await page.evaluate(() => window.fortyNewTracks());
    await page.waitForFunction(() => window.headerRows().every((row) => row.built));
    await header(page, 39).locator('.th-mute').evaluate((button) => button.click());
    assert.deepEqual(await page.evaluate(() => window.model.state.tracks.flatMap((t, i) => (t.mute ? [i] : []))), [39],
      'a header built after the frame acts on its track');
    await context.close();
  });

  test('a header shows its pan row from 84 px and its volume row from 74 px, whole; Fit tracks keeps them', async () => {
    const { page, context } = await openMixer();
    // Per height, the rows a header shows: each shown row must lie inside the header, none cut or
    // moved aside, and nothing of a row it hides may show.
    const rowsAt = (heights) => page.evaluate(async (hs) => {
      const { renderHeaders } = await import('/app/mixer/track-headers.js');
      const { sizeHeaders } = await import('/app/timeline/header-sizes.js');
      const { state } = window.model;
      hs.forEach((h, i) => { state.tracks[i].height = h; });
      renderHeaders();
      sizeHeaders();
      return [...document.querySelectorAll('#headersInner .thead')].slice(0, hs.length).map((head) => {
        const box = head.getBoundingClientRect();
        return ['th-top', 'th-buttons', 'th-meter-row', 'th-vol', 'th-pan'].flatMap((name) => {
          const row = head.querySelector(`.${name}`).getBoundingClientRect();
          if (!row.width || row.left >= box.right) return [];
          return [row.top >= box.top && row.bottom <= box.bottom && row.right <= box.right ? name : `${name} cut`];
        });
      });
    }, heights);
    const ALL = ['th-top', 'th-buttons', 'th-meter-row', 'th-vol', 'th-pan'];
    const cases = [[104, ALL], [84, ALL], [83, ALL.slice(0, 4)], [77, ALL.slice(0, 4)], [74, ALL.slice(0, 4)], [73, ALL.slice(0, 3)]];
    for (let at = 0; at < cases.length; at += 3) {
      const some = cases.slice(at, at + 3);
      assert.deepEqual(await rowsAt(some.map(([h]) => h)), some.map(([, rows]) => rows), some.map(([h]) => h).join(', '));
    }

    // Tracks are added until Fit tracks makes them shorter than 84 px, as it did at 77 px.
    const fitted = await page.evaluate(async () => {
      const { fitAllTracks } = await import('/app/timeline/scroll-zoom.js');
      const { addTrackCommand } = await import('/app/arrange/tracks.js');
      const { state } = window.model;
      for (fitAllTracks(); state.tracks[0].height >= 84; fitAllTracks()) addTrackCommand(state.tracks.length);
      return state.tracks.map((t) => t.height);
    });
    assert.ok(fitted[0] >= 74, `fitted to ${fitted[0]} px`);
    assert.deepEqual(await rowsAt(fitted), fitted.map(() => ALL.slice(0, 4)), `fitted to ${fitted[0]} px`);
    await context.close();
  });

  test('renaming, from a double-click and from F2: Enter keeps a new name, Escape restores, an empty name keeps the old one; names are text', async () => {
    const { page, context } = await openMixer();
    const name = () => header(page, 0).locator('.th-name');
    const starts = {
      'double-click': () => name().dblclick(),
      F2: async () => {
        await page.focus('#timeline');
        await page.keyboard.press('F2');
      },
    };
    for (const [how, start] of Object.entries(starts)) {
      const rename = async (text, key) => {
        await start();
        assert.equal(await name().evaluate((f) => f.readOnly), false, how);
        await page.keyboard.press('Control+A');
        await page.keyboard.type(text);
        await page.keyboard.press(key);
        return page.evaluate(() => window.model.state.tracks[0].name);
      };
      const named = `<b>Lead ${how}</b>`;
      assert.equal(await rename(named, 'Enter'), named, how);
      assert.equal(await page.locator('#headersInner b').count(), 0);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'timeline');
      assert.equal(await rename('Other', 'Escape'), named, how);
      assert.equal(await rename(' ', 'Enter'), named, how);
      assert.equal(await name().inputValue(), named, how);
    }
    await context.close();
  });
});

// A real double-click on a slider away from its thumb: the first press moves the thumb there,
// the double-click resets the value; each slider starts away from its reset value.
const RESET_SLIDERS = [
  ['track volume', (page) => header(page, 0).locator('.th-vol input'), 't.volume', 0.5, 1],
  ['track pan', (page) => header(page, 0).locator('.th-pan input'), 't.pan', 0.4, 0],
  ['FX filter', (page) => page.locator('#fxPop input[data-key="filter"]'), 't.fx.filter', 0.5, 0],
  ['FX bass', (page) => page.locator('#fxPop input[data-key="eq.bass"]'), 't.fx.eq.bass', 6, 0],
  ['FX treble', (page) => page.locator('#fxPop input[data-key="eq.treble"]'), 't.fx.eq.treble', -6, 0],
  ['master volume', (page) => page.locator('#masterVol'), 'state.master.volume', 0.5, 1],
];

test('a double-click on a mixer slider takes one undo step, and undo brings back the value before it', async () => {
  const { page, context, errors } = await openMixer();
  await page.evaluate(async () => {
    const { defaultFx } = await import('/app/arrange/fx-record.js');
    const { renderMasterControls } = await import('/app/audio/master-strip.js');
    const { renderHeaders } = await import('/app/mixer/track-headers.js');
    const { state, ed } = window.model;
    ed.trackSel.clear();
    Object.assign(state.tracks[0], { volume: 0.5, pan: 0.4, fx: { ...defaultFx(), filter: 0.5, eq: { bass: 6, treble: -6 } } });
    state.master.volume = 0.5;
    renderMasterControls();
    renderHeaders();
    window.sliderValue = (path) => new Function('t', 'state', `return ${path}`)(state.tracks[0], state);
  });
  const undoDepth = () => page.evaluate(async () => (await import('/app/arrange/undo.js')).undoStack.length);
  for (const [name, slider, path, before, reset] of RESET_SLIDERS) {
    // a press outside the effects panel closes it
    if (name.startsWith('FX') && await page.locator('#fxPop').isHidden()) await header(page, 0).locator('.th-fx').click();
    const box = await slider(page).boundingBox();
    const depth = await undoDepth();
    await page.mouse.dblclick(box.x + box.width * 0.2, box.y + box.height / 2);
    assert.equal(await page.evaluate((p) => window.sliderValue(p), path), reset, `${name}: reset`);
    assert.equal(await undoDepth(), depth + 1, `${name}: one undo step`);
    await page.evaluate(async () => (await import('/app/arrange/undo.js')).undo());
    assert.equal(await page.evaluate((p) => window.sliderValue(p), path), before, `${name}: undone`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

describe('effects panel', () => {
  test("the track menu's effects item opens the panel beside that track's FX button", async () => {
    const { page, context } = await openMixer();
    await page.evaluate(async () => {
      const { openTrackFx } = await import('/app/mixer/track-items.js');
      openTrackFx(window.model.state.tracks[2]);
    });
    const panel = page.locator('#fxPop');
    assert.equal(await panel.locator('.fx-name').textContent(), 'FX — Track 3');
    const [button, box] = await Promise.all([header(page, 2).locator('.th-fx').boundingBox(), panel.boundingBox()]);
    assert.equal(Math.round(box.x), Math.round(button.x + button.width + 8));
    await context.close();
  });

  test("a header's right-click opens the track menu for its selection, whose effects item opens that track's panel", async () => {
    const { page, context } = await openMixer();
    await page.evaluate(() => window.model.ed.trackSel.clear());
    await header(page, 1).click({ button: 'right' });
    const items = await page.$$eval('#ctxMenu > .item .text', (els) => els.map((e) => e.textContent));
    assert.deepEqual(items, ['Duplicate track', 'Delete track', 'Add track below', 'Track effects (bass, treble, echo, reverb)…', 'Reset track height']);
    const selected = await page.evaluate(() => [...window.model.ed.trackSel].map((id) => window.model.state.tracks.findIndex((t) => t.id === id)));
    assert.deepEqual(selected, [1], 'the header outside the selection becomes it');
    await page.locator('#ctxMenu > .item', { hasText: 'Track effects' }).click();
    const panel = page.locator('#fxPop');
    assert.equal(await panel.locator('.fx-name').textContent(), 'FX — Track 2');
    const [button, box] = await Promise.all([header(page, 1).locator('.th-fx').boundingBox(), panel.boundingBox()]);
    assert.equal(Math.round(box.x), Math.round(button.x + button.width + 8));
    await context.close();
  });

  test('FX opens beside its button, toggles, closes on an outside press and when its track goes', async () => {
    const { page, context } = await openMixer();
    const panel = page.locator('#fxPop');
    await header(page, 1).locator('.th-fx').click();
    assert.equal(await panel.isVisible(), true);
    assert.equal(await panel.locator('.fx-name').textContent(), 'FX — Track 2');
    const [button, box] = await Promise.all([header(page, 1).locator('.th-fx').boundingBox(), panel.boundingBox()]);
    assert.equal(Math.round(box.x), Math.round(button.x + button.width + 8));
    assert.equal(Math.round(box.width), 280);
    await header(page, 1).locator('.th-fx').click();
    assert.equal(await panel.isHidden(), true, 'its own FX button closes it');
    await header(page, 0).locator('.th-fx').click();
    await header(page, 1).locator('.th-fx').click();
    assert.equal(await panel.locator('.fx-name').textContent(), 'FX — Track 2', 'another FX button moves it');
    await page.mouse.click(700, 250);
    assert.equal(await panel.isHidden(), true, 'a press elsewhere closes it');
    await header(page, 2).locator('.th-fx').click();
    // Undo takes back the third track's adding.
    await page.keyboard.press('Control+Z');
    assert.equal(await page.evaluate(() => window.model.state.tracks.length), 2);
    assert.equal(await panel.isHidden(), true, 'closed once its track is gone');
    await context.close();
  });

  test('a project opened with Ctrl+O takes the panel along: to the new track of its id, which its sliders move, else closed', async () => {
    const { page, context, errors } = await openEditor(session, { initScript: pickerScript() });
    await page.goto(session.url + 'index.html');
    await untilDrawn(page);
    await page.evaluate(async () => {
      const { addTrackCommand } = await import('/app/arrange/tracks.js');
      const { state } = await import('/app/arrange/model.js');
      const { encodeProject } = await import('/app/project/codec.js');
      addTrackCommand(0);
      const file = async (id, name) => {
        const other = { app: 'Corvessa', project: { bpm: 120, tracks: [{ id, name, volume: 1, pan: 0 }], clips: [] } };
        window.pickedFiles[`${name}.corvessa`] = new Uint8Array(await (await encodeProject(other)).arrayBuffer());
      };
      await file(state.tracks[0].id, 'Same id');
      await file('t999', 'Other id');
    });
    const panel = page.locator('#fxPop');
    const openWithKeys = async (name) => {
      // as after a save, so that no question comes between the key and the opening
      await page.evaluate(async (n) => {
        window.nextOpenName = `${n}.corvessa`;
        (await import('/app/project/unsaved.js')).setDirty(false);
      }, name);
      await page.keyboard.press('Control+O');
      await page.waitForFunction((n) => document.querySelector('#toast').textContent.startsWith(`Opened "${n}"`), name);
    };
    await header(page, 0).locator('.th-fx').click();
    assert.equal(await panel.locator('.fx-name').textContent(), 'FX — Track 1');
    await openWithKeys('Same id');
    assert.equal(await panel.isVisible(), true);
    assert.equal(await panel.locator('.fx-name').textContent(), 'FX — Same id');
    await dragSlider(panel.locator('input[data-key="eq.bass"]'), 6);
    const bass = await page.evaluate(async () => (await import('/app/arrange/model.js')).state.tracks.map((t) => t.fx.eq.bass));
    assert.deepEqual(bass, [6], 'the opened track is the one the slider moves');
    await openWithKeys('Other id');
    assert.equal(await panel.isHidden(), true, 'no track of its id: closed');
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('automation menu', () => {
  test('lists the lines with their points, shows one, hides it, and clears a line', async () => {
    const { page, context } = await openMixer();
    await page.evaluate(() => { window.model.state.tracks[0].env = { pan: [{ beat: 0, v: 0 }, { beat: 4, v: 1 }] }; });
    const labels = () => page.$$eval('#ctxMenu .item', (items) => items.map((i) => i.textContent));
    const open = () => header(page, 0).locator('.th-env').click();
    await open();
    assert.deepEqual(await labels(), ['Volume', 'Pan (2 points)', 'Filter', 'Bass', 'Treble', 'Echo amount', 'Reverb amount', 'Hide automation']);
    await page.click('#ctxMenu .item >> text=Volume');
    assert.equal(await page.textContent('#toast'), 'Click the volume line on the track to add points, drag them to shape it');
    assert.equal(await header(page, 0).locator('.th-env').evaluate((b) => b.classList.contains('on')), true);
    await open();
    await page.click('#ctxMenu .item >> text=Pan (2 points)');
    await open();
    assert.equal((await labels()).at(-1), 'Clear the pan line');
    assert.equal(await page.locator('#ctxMenu .item.checked').textContent(), 'Pan (2 points)');
    await page.click('#ctxMenu .item >> text=Clear the pan line');
    assert.equal(await page.evaluate(() => window.model.state.tracks[0].env.pan), undefined);
    await open();
    await page.click('#ctxMenu .item >> text=Hide automation');
    assert.equal(await page.evaluate(() => window.model.state.tracks[0].envShow), null);
    await context.close();
  });
});
