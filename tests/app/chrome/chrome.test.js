// The editor chrome in the real program: the navigation settings file where the XDG config
// home says, the stored text size, keys that must not reload the page, and the site's
// addresses (update check, links) pointed at a local server.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchProgram, pageModuleScript, PROGRAM, testHome } from '../support/program.js';
import { registerHandler } from '../support/handlers.js';
import { waitFor } from '../support/wait.js';
import { focusWindow, pause, visibleWindow, xdotool } from '../support/windows.js';


// Reports the settings the page holds once its start-up read of the host file has answered.
const SETTINGS_PROBE = pageModuleScript(`
const { navigationSettings } = await import('./app/chrome/keys/navigation-record.js');
const { navigationStore, persistNavigationSettings } = await import('./app/chrome/keys/navigation-store.js');
const { setTextZoom, textSize } = await import('./app/chrome/text-size.js');
while (navigationStore.pathText === 'Stored in this browser') await new Promise((r) => setTimeout(r, 50));
report({ loaded: structuredClone(navigationSettings), path: navigationStore.pathText, zoom: textSize.textZoom, width: innerWidth });
if (!navigationSettings.bindings.play) {
  navigationSettings.bindings = { play: ['Ctrl+P'] };
  await persistNavigationSettings();
  await setTextZoom(1.3);
  report({ stored: localStorage.getItem('sonavell:navigation'), zoomStored: localStorage.getItem('corvessa:zoom'), width: innerWidth });
}
`);

test('the settings file lives in the XDG config home, survives a restart and wins over local storage; the text size returns at start', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-chrome-');
  const file = join(home, 'config', 'Sonavell', 'navigation.json');
  let run = launchProgram(home, [], SETTINGS_PROBE);
  t.after(() => run.child.kill('SIGKILL'));
  const first = await run.next('loaded');
  assert.equal(first.path, file);
  assert.deepEqual([first.loaded.bindings, first.zoom], [{}, 1]);
  const stored = await run.next('stored');
  assert.equal(stored.zoomStored, '1.3');
  assert.ok(Math.abs(first.width / stored.width - 1.3) < 0.02, `the page is zoomed: ${first.width} → ${stored.width}`);
  const text = readFileSync(file, 'utf8');
  assert.ok(text.startsWith('{\n  "bindings": {\n    "play": [\n      "Ctrl+P"\n    ]\n  },'), text);
  assert.ok(!text.endsWith('\n'));
  assert.equal(run.close(), 0);
  assert.equal((await run.exited).code, 0);

  // Local storage still says Ctrl+P; the file, edited meanwhile, wins.
  writeFileSync(file, JSON.stringify({ version: 1, stopMode: 'stay', follow: true, bindings: { play: ['Ctrl+J'] }, zoomGesturesVersion: 2 }));
  run = launchProgram(home, [], SETTINGS_PROBE);
  const second = await run.next('loaded');
  assert.deepEqual([second.loaded.bindings, second.loaded.stopMode], [{ play: ['Ctrl+J'] }, 'stay']);
  assert.equal(second.zoom, 1.3, 'the stored text size is applied at start');
  assert.ok(Math.abs(first.width / second.width - 1.3) < 0.02, `zoomed at start: ${second.width}`);
  run.close();
  await run.exited;
});

const RELOAD_PROBE = `
const report = (m) => window.webkit.messageHandlers.testReport.postMessage(JSON.stringify(m));
addEventListener('load', () => {
  const loads = Number(sessionStorage.getItem('loads') || 0) + 1;
  sessionStorage.setItem('loads', String(loads));
  report({ loads });
  addEventListener('keydown', (e) => { if (e.key !== 'Control') report({ key: e.key, prevented: e.defaultPrevented }); });
});
`;

test('Ctrl+R and F5 do not reload the page', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-chrome-');
  const run = launchProgram(home, [], RELOAD_PROBE);
  t.after(() => run.child.kill('SIGKILL'));
  assert.equal((await run.next('loads')).loads, 1);
  const window = visibleWindow('Sonavell');
  assert.ok(window, 'the window shows');
  xdotool('windowfocus', '--sync', window);
  pause(0.5);
  xdotool('key', 'ctrl+r');
  xdotool('key', 'F5');
  const keys = [await run.next('key'), await run.next('key')];
  assert.deepEqual(keys.map((k) => [k.key, k.prevented]), [['r', true], ['F5', true]]);
  pause(1.5);
  await assert.rejects(run.next('loads', 500), /no loads report/, 'the page was not loaded again');
  run.close();
  await run.exited;
});

// A local web site: the update file and every other request answered and recorded.
function startSite(version) {
  const asked = [];
  const server = createServer((req, res) => {
    asked.push(req.url);
    res.setHeader('Access-Control-Allow-Origin', '*');
    if (req.url === '/site-info.json') {
      res.setHeader('Content-Type', 'application/json');
      res.end(JSON.stringify({ version }));
    } else {
      res.end('ok');
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, asked, root: `http://127.0.0.1:${server.address().port}` })));
}

// What the test's handler was asked to open, once it has been started.
const opened = (log) => (existsSync(log) ? readFileSync(log, 'utf8').trim() : '');

const SITE_PROBE = pageModuleScript(`
const { checkForUpdates } = await import('./app/chrome/updates.js');
const { openWebsite } = await import('./app/chrome/links.js');
await checkForUpdates(false);
report({ toast: document.getElementById('toast').textContent, site: __SHELL__.site });
await openWebsite();
report({ opened: true });
`);

test('the update check and the links reach the site that SONAVELL_SITE_URL names', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-chrome-');
  const site = await startSite('9.0.0');
  t.after(() => site.server.close());
  const log = registerHandler(home, ['x-scheme-handler/http', 'x-scheme-handler/https'], { name: 'test-browser' });
  const run = launchProgram(home, [], SITE_PROBE, { SONAVELL_SITE_URL: `${site.root}/` });
  t.after(() => run.child.kill('SIGKILL'));
  const answer = await run.next('toast');
  assert.equal(answer.toast, 'Sonavell 9.0.0 is out (you have 1.1.5). Help → Sonavell website has the download.');
  assert.equal(answer.site.root, site.root);
  assert.deepEqual(site.asked, ['/site-info.json']);
  await run.next('opened');
  assert.ok(await waitFor(() => opened(log) !== ''), 'the registered handler was started');
  assert.equal(opened(log), `${site.root}/`);
  run.close();
  await run.exited;
});

test('F1 opens the installed manual from the resource folder with the desktop\'s handler for web pages', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-chrome-');
  const log = registerHandler(home, ['text/html']);
  const run = launchProgram(home, [], pageModuleScript(`
while (!document.querySelector('#menubar button')) await new Promise((r) => setTimeout(r, 50));
report({ ready: true });
`));
  t.after(() => run.child.kill('SIGKILL'));
  await run.next('ready');
  focusWindow('Sonavell');
  xdotool('key', 'F1');
  assert.ok(await waitFor(() => opened(log) !== ''), 'the handler for web pages was started');
  const manual = join(PROGRAM, '..', 'resources', 'Sonavell Manual.html');
  assert.equal(decodeURIComponent(opened(log).replace(/^file:\/\//, '')), manual);
  assert.match(readFileSync(manual, 'utf8'), /<h3>Project timeline<\/h3>/, 'the shipped copy holds the shortcut tables');
  run.close();
  await run.exited;
});

// Each link asked of the host, and what Help ▸ "Latest manual online" shows.
const LINK_FAILURE_PROBE = pageModuleScript(`
const { desktop } = await import('/desktop.js');
const { openManual } = await import('./app/chrome/links.js');
const failures = {};
for (const which of ['site', 'donate', 'manual-online']) {
  failures[which] = await desktop.openLink(which).then(() => null, (error) => error.message ?? String(error));
}
await openManual(true);
report({ failures, toast: document.getElementById('toast').textContent });
`);

test('a link that cannot be opened says so: no handler set up, or one that ends at once', { timeout: 300000 }, async (t) => {
  const cases = [
    ['no handler', () => {}, 'Could not open the link: no application is set up to open it'],
    ['a handler that fails', (home) => registerHandler(home, ['x-scheme-handler/https'], { name: 'broken-browser', exitStatus: 1 }),
      'Could not open the link: broken-browser ended without opening it (Child process exited with code 1)'],
  ];
  for (const [name, setUp, message] of cases) {
    const home = testHome(t, 'sonavell-links-');
    setUp(home);
    // No system-wide handler may answer for the test's own choice.
    const run = launchProgram(home, [], LINK_FAILURE_PROBE, { XDG_DATA_DIRS: join(home, 'no-system-data') });
    t.after(() => run.child.kill('SIGKILL'));
    const { failures, toast } = await run.next('failures');
    assert.deepEqual(failures, { site: message, donate: message, 'manual-online': message }, name);
    assert.equal(toast, `Could not open the manual: ${message}. Help → Latest manual online opens the website copy.`, name);
    run.child.kill('SIGKILL');
  }
});
