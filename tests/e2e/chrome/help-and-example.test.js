import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement, viewState } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

const SITE = 'https://updates.example.test';
// A desktop program of the given version whose site is routed by the test.
const desktopShell = ({ version, checks }) => `(() => {
  if (${checks}) localStorage.setItem('corvessa:checkUpdates', '1');
  window.__links = [];
  window.__SHELL__ = {
    core: { invoke: async (command, args) => {
      if (command === 'open_link') { window.__links.push(args.which); if (args.which === 'manual') throw 'The installed manual is missing. Reinstall Sonavell, or use Help > Latest manual online.'; return null; }
      if (command === 'navigation_settings_read') return { path: '/p', data: null };
      return null;
    } },
    app: { getVersion: async () => ${JSON.stringify(version)} },
    site: { root: '${SITE}', donate: '${SITE}/donate.html', domain: 'updates.example.test', supportEmail: 'help@example.test' },
  };
})()`;

const toastText = (page) => page.locator('#toast').textContent();
// Waits in the test for what a route handler records.
async function waitUntil(ok) {
  while (!ok()) await new Promise((resolve) => setTimeout(resolve, 10));
}

// The editor loaded under a clock paused before the page starts, so that time moves only when
// the test says: the start-up check is due 4 s after the page started however slowly it loads.
async function loadUnderPausedClock(page) {
  await page.clock.install();
  await page.clock.pauseAt(new Date(Date.now() + 60_000));
  await page.goto(session.url + 'index.html');
  await page.waitForFunction(() => document.querySelector('#menubar button'));
}
const helpItem = async (page, label) => {
  await page.evaluate(async () => (await import('./app/ui/menu.js')).hideMenu());
  await page.locator('#menubar button', { hasText: /^Help$/ }).click();
  await page.locator('#ctxMenu > .item', { hasText: label }).first().click();
};

describe('the update check', () => {
  test('quiet at start 4 s after load when switched on; routed answers', async () => {
    const { page, context, errors } = await openEditor(session, { initScript: desktopShell({ version: '1.2.3', checks: true }) });
    let answer = { status: 200, body: JSON.stringify({ version: '1.10.0' }) };
    const asked = [];
    await context.route(`${SITE}/site-info.json`, (route) => {
      asked.push(route.request().url());
      return route.fulfill({ ...answer, contentType: 'application/json', headers: { 'access-control-allow-origin': '*' } });
    });
    await loadUnderPausedClock(page);
    await page.clock.runFor(3500);
    assert.equal(asked.length, 0, 'not before 4 s');
    await page.clock.runFor(1000);
    await page.waitForFunction(() => document.getElementById('toast').textContent.includes('is out'));
    assert.equal(await toastText(page), 'Sonavell 1.10.0 is out (you have 1.2.3). Help → Sonavell website has the download.');

    answer = { status: 200, body: JSON.stringify({ version: '1.2.3' }) };
    await helpItem(page, 'Check for updates now');
    await page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('You have'));
    assert.equal(await toastText(page), 'You have the latest version (1.2.3).');

    answer = { status: 503, body: 'busy' };
    await helpItem(page, 'Check for updates now');
    await page.waitForFunction(() => document.getElementById('toast').textContent.startsWith("Couldn't"));
    assert.equal(await toastText(page), "Couldn't reach updates.example.test to check for updates. Check the internet connection.");

    await helpItem(page, 'Check for updates when Sonavell starts');
    assert.equal(await toastText(page), 'Update checks are off.');
    assert.equal(await page.evaluate(() => localStorage.getItem('corvessa:checkUpdates')), '0');
    assert.deepEqual(errors.filter((e) => !e.includes('503')), []);
    await context.close();
  });

  test('quiet failures stay silent; switched off, nothing is asked', async () => {
    const { page, context } = await openEditor(session, { initScript: desktopShell({ version: '1.2.3', checks: true }) });
    let aborted = 0;
    await context.route(`${SITE}/site-info.json`, async (route) => {
      await route.abort();
      aborted++;
    });
    await loadUnderPausedClock(page);
    await page.evaluate(() => {
      window.__toasts = [];
      new MutationObserver(() => window.__toasts.push(document.getElementById('toast').textContent))
        .observe(document.getElementById('toast'), { childList: true, characterData: true, subtree: true });
    });
    await page.clock.runFor(5000);
    // The start-up check has failed by the time the asked check fails after it: only that one says so.
    await waitUntil(() => aborted === 1);
    await helpItem(page, 'Check for updates now');
    await page.waitForFunction(() => window.__toasts.length > 0);
    assert.deepEqual(await page.evaluate(() => window.__toasts), ["Couldn't reach updates.example.test to check for updates. Check the internet connection."]);
    assert.equal(aborted, 2);
    await context.close();
  });

  test('in a plain browser: the check and the links take the browser road', async () => {
    const { page, context } = await openEditor(session);
    await page.goto(session.url + 'index.html');
    await helpItem(page, 'Check for updates now');
    assert.equal(await toastText(page), '', 'disabled without the bridge');
    await page.evaluate(async () => (await import('./app/chrome/updates.js')).checkForUpdates(false));
    assert.equal(await toastText(page), 'Checking for updates works in the desktop app');
    await page.evaluate(() => { window.__opened = []; window.open = (...args) => { window.__opened.push(args); return null; }; });
    await helpItem(page, 'Latest manual online…');
    await helpItem(page, 'Sonavell website…');
    assert.deepEqual(await page.evaluate(() => window.__opened.map((a) => a[0])), ['https://sonavell.app/manual.html', 'https://sonavell.app/']);
    await context.close();
  });
});

describe('links, About and diagnostics in the desktop program', () => {
  test('the manual missing; About with its version; diagnostics into the About box when the clipboard refuses', async () => {
    const { page, context } = await openEditor(session, { initScript: desktopShell({ version: '2.0.1', checks: false }) });
    await page.goto(session.url + 'index.html');
    await page.locator('#timeline').focus();
    await page.keyboard.press('F1');
    await page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Could not'));
    assert.equal(await toastText(page), 'Could not open the manual: The installed manual is missing. Reinstall Sonavell, or use Help > Latest manual online.. Help → Latest manual online opens the website copy.');
    await helpItem(page, 'Donate (PayPal)…');
    await page.waitForFunction(() => window.__links.length === 2);
    assert.deepEqual(await page.evaluate(() => window.__links), ['manual', 'donate']);

    await helpItem(page, 'About Sonavell…');
    await page.waitForFunction(() => document.getElementById('abVersion')?.textContent === 'version 2.0.1');
    assert.equal(await page.locator('#abText').isVisible(), false);
    await page.click('#abClose');

    await page.evaluate(() => { Object.defineProperty(navigator, 'clipboard', { value: { writeText: () => Promise.reject(new Error('denied')) } }); });
    await helpItem(page, 'Copy diagnostics (for support)');
    await page.waitForFunction(() => !document.getElementById('abText').hidden);
    const text = await page.locator('#abText').textContent();
    assert.match(text, /^Sonavell 2\.0\.1\nSystem: [^\n]+, WebKitGTK \(Chromium [\d.]+\)\nScreen: /);
    assert.match(text, /\nProject: 0 tracks, 0 clips, 0 files in the library, 120 BPM\n/);
    assert.equal(await toastText(page), 'Select the text in the box and copy it (Ctrl+C).');
    await context.close();
  });
});

describe('diagnostics when the clipboard refuses', () => {
  const refuseClipboard = "Object.defineProperty(navigator, 'clipboard', { value: { writeText: () => Promise.reject(new Error('denied')) } });";

  test('the About box opened for them shows its version line', async () => {
    const { page, context } = await openEditor(session, { initScript: desktopShell({ version: '2.0.1', checks: false }) + ';' + refuseClipboard });
    await page.goto(session.url + 'index.html');
    await helpItem(page, 'Copy diagnostics (for support)');
    await page.waitForFunction(() => !document.getElementById('abText').hidden);
    await page.waitForFunction(() => document.getElementById('abVersion').textContent === 'version 2.0.1');
    await context.close();
  });

  test('in a plain browser the stems line asks the helper server; the voice line has no status', async () => {
    const { page, context } = await openEditor(session, { initScript: refuseClipboard });
    let status = { status: 200, json: { available: true, device: 'cpu' } };
    await context.route('**/api/stems/status', (route) => route.fulfill(status));
    await page.goto(session.url + 'index.html');
    const diagnostics = async () => {
      await helpItem(page, 'Copy diagnostics (for support)');
      await page.waitForFunction(() => !document.getElementById('aboutDlg').hidden && !document.getElementById('abText').hidden);
      const text = await page.locator('#abText').textContent();
      await page.click('#abClose');
      return text.split('\n').filter((line) => /^(Sonavell|Stem separation|Voice tools)/.test(line));
    };
    assert.deepEqual(await diagnostics(), ['Sonavell (browser version)', 'Stem separation: installed (CPU)', 'Voice tools: n/a']);
    status = { status: 404, body: 'Not found' };
    assert.deepEqual((await diagnostics())[1], "Stem separation: couldn't check (404 Not Found)");
    assert.equal(await page.locator('#abVersion').textContent(), '', 'no version in a browser');
    await context.close();
  });
});

describe('the example song', () => {
  test('four tracks timed by hand, markers, saved; the melody silent in bars 0 to 7, kicks where the recipe puts them', async () => {
    const { page, context, errors } = await openEditor(session);
    await page.goto(session.url + 'index.html');
    await page.waitForFunction(() => document.querySelector('#menubar button'));
    await page.evaluate(async () => { window.__model = await import('./app/arrange/model.js'); });
    await page.click('#btnExample');
    await page.waitForFunction(() => window.__model.state.markers.length === 2, null, { timeout: 60000 });
    const song = await page.evaluate(async () => {
      const { state, editor } = await import('./app/arrange/model.js');
      const part = (name) => editor.sources.get(`Example song/${name}.wav`);
      const peak = (buf, from, to) => {
        const data = buf.getChannelData(0);
        let max = 0;
        for (let i = Math.floor(from * buf.sampleRate); i < Math.min(data.length, to * buf.sampleRate); i++) max = Math.max(max, Math.abs(data[i]));
        return max;
      };
      const drums = part('Drums').buffer;
      const bar = 4 * 0.6;
      const at = (beat) => peak(drums, bar + beat * 0.6, bar + beat * 0.6 + 0.04);
      const melody = part('Melody').buffer;
      return {
        tracks: state.tracks.map((t) => t.name), bpm: state.bpm, unsaved: editor.unsaved,
        clips: state.clips.map((c) => [c.startBeat, c.offset]),
        markers: state.markers.map((m) => [m.name, m.beat]).sort((a, b) => a[1] - b[1]),
        timing: ['Drums', 'Bass', 'Chords', 'Melody'].map((n) => { const s = part(n); return [s.bpm, s.detectedBpm, s.firstBeat, s.beatmatch, s.key.pc, s.key.mode]; }),
        format: [melody.sampleRate, melody.numberOfChannels, Math.round(melody.duration * 10) / 10],
        melodyVerse: peak(melody, 0, 8 * bar), melodyChorus: peak(melody, 8 * bar, 16 * bar),
        kicks: [0, 2, 2.5].map(at), hatsOnly: [0.5, 1.5, 3.5].map(at),
      };
    });
    assert.deepEqual(song.tracks, ['Drums', 'Bass', 'Chords', 'Melody']);
    assert.equal(song.bpm, 100);
    assert.equal(song.unsaved, false);
    assert.deepEqual(song.clips, [[0, 0], [0, 0], [0, 0], [0, 0]]);
    assert.deepEqual(song.markers, [['Verse', 0], ['Chorus', 32]]);
    assert.deepEqual(song.timing, Array(4).fill([100, 100, 0, true, 9, 'minor']));
    assert.deepEqual(song.format, [44100, 2, 39.9]);
    assert.ok(song.melodyVerse < 1e-3, `the melody waits for the chorus: ${song.melodyVerse}`);
    assert.ok(song.melodyChorus > 0.1);
    assert.ok(song.kicks.every((p) => p > 0.5), `kicks: ${song.kicks}`);
    assert.ok(song.hatsOnly.every((p) => p < 0.4), `hi-hats alone: ${song.hatsOnly}`);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('the example song in an edited project', () => {
  test('"Cancel" on the save question builds nothing: the tracks, markers, name and unsaved mark stay', async () => {
    const { page, context, errors } = await openEditor(session);
    await page.goto(session.url + 'index.html');
    await page.waitForFunction(() => document.querySelector('#menubar button'));
    await page.click('#btnAddTrack');
    await page.locator('#timeline').focus();
    await page.keyboard.press('m');
    await page.waitForFunction(() => document.title === '\u2022 Untitled \u2014 Sonavell');
    const finished = page.evaluate(async () => (await import('./app/chrome/example-song.js')).openExampleSong());
    await page.locator('#saveDlg').waitFor({ state: 'visible' });
    await page.click('#saveCancel');
    await finished;
    const kept = await page.evaluate(async () => {
      const { state, editor } = await import('./app/arrange/model.js');
      return { tracks: state.tracks.map((t) => t.name), markers: state.markers.length, clips: state.clips.length, bpm: state.bpm, name: editor.projectName, unsaved: editor.unsaved, sources: editor.sources.size };
    });
    assert.deepEqual(kept, { tracks: ['Track 1'], markers: 1, clips: 0, bpm: 120, name: 'Untitled', unsaved: true, sources: 0 });
    assert.equal(await page.title(), '\u2022 Untitled \u2014 Sonavell', 'closing still warns');
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('the shortcuts overlay', () => {
  // Twelve tracks, taller together than the timeline, and a long song to scroll along.
  const FIXTURE = {
    tracks: Array.from({ length: 12 }, (_, i) => ({ id: `t${i}`, name: `T${i}`, color: '#4fb3ff' })),
    sources: [{ id: 's', name: 'long.wav', seconds: 600, duration: 600, bpm: 120, beatmatch: true, analyzed: true }],
    clips: [{ id: 'c1', trackId: 't0', sourceId: 's', startBeat: 0, offset: 0, length: 600, gain: 1 }],
    view: { pxPerBeat: 40, scrollX: 400, scrollY: 100 },
  };
  // What a gesture changed in the view, in the overlay's words; a zoom keeps the spot under the
  // mouse in place, so it scrolls along the axis it zooms.
  const changed = (a, b) => {
    const zoomed = a.pxPerBeat !== b.pxPerBeat;
    const resized = a.heights.join() !== b.heights.join();
    const moved = [];
    if (zoomed) moved.push('zoom time');
    if (a.scrollY !== b.scrollY && !resized) moved.push('scroll tracks');
    if (a.scrollX !== b.scrollX && !zoomed) moved.push('scroll sideways');
    if (resized) moved.push('track height');
    return moved.join(' + ');
  };

  test('the wheel line says what each wheel gesture does', async () => {
    const { page, context, errors } = await openEditor(session);
    await page.goto(session.url + 'index.html');
    await loadArrangement(page, FIXTURE);
    await page.locator('#timeline').focus();
    await page.keyboard.press('Shift+?');
    const line = await page.locator('#help tr', { hasText: 'Mouse wheel / modifier + wheel' }).locator('td').nth(1).textContent();
    const [plain, ...rest] = line.split(' · ');
    const says = { '': plain.toLowerCase(), ...Object.fromEntries(rest.map((part) => part.split(': '))) };
    await page.keyboard.press('Escape');

    const box = await page.locator('#timeline').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + 60);
    for (const [gesture, keys, dx, dy] of [['', [], 0, 100], ['Ctrl', ['Control'], 0, 100], ['Ctrl+Shift', ['Control', 'Shift'], 0, 100],
      ['Shift', ['Shift'], 0, 100], ['Alt', ['Alt'], 0, 100], ['Swipe sideways', [], 100, 0]]) {
      const before = await viewState(page);
      for (const key of keys) await page.keyboard.down(key);
      await page.mouse.wheel(dx, dy);
      for (const key of keys) await page.keyboard.up(key);
      await page.waitForFunction((b) => import('./app/ui/view.js').then(({ view }) => view.pxPerBeat !== b.pxPerBeat || view.scrollX !== b.scrollX || view.scrollY !== b.scrollY)
        .then(async (moved) => moved || (await import('./app/arrange/model.js')).state.tracks.some((t, i) => (t.height ?? null) !== b.heights[i])), before);
      assert.equal(says[gesture], changed(before, await viewState(page)), `${gesture || 'the plain wheel'}`);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });
});
