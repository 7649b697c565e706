// The real program under a virtual display: start-up with a project argument, the command
// bridge from the page, the key check (before any body is read), classic scrollbars, and the
// window's close and destroy roads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, mkdirSync, existsSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createServer } from 'node:http';
import { launchProgram, testHome, pageModuleScript } from '../support/program.js';
import { waitFor } from '../support/wait.js';
import { visibleWindow, windowExists } from '../support/windows.js';

// Runs in the page after load: reports what the page sees, and cancels the first close request.
// `elsewhere` is a server that a <base> element and page code on Object.prototype would like
// commands and the key to reach.
const probe = (elsewhere) => `
const report = (m) => window.webkit.messageHandlers.testReport.postMessage(JSON.stringify(m));
(async () => {
  const call = (name, payload) => __SHELL__.core.invoke(name, payload).catch((e) => ({ failed: e }));
  const post = (headers) => fetch('/__bridge__/startup_file',
    { method: 'POST', body: '{}', headers: { 'Content-Type': 'application/json', ...headers } })
    .then((r) => r.status);
  let closes = 0;
  __SHELL__.window.getCurrent().onCloseRequested(async (event) => {
    closes += 1;
    if (closes === 1) event.preventDefault();
    report({ closeRequest: closes, startup: await call('startup_file') });
  });
  report({
    ready: location.href,
    frozen: Object.isFrozen(__SHELL__) && Object.isFrozen(__SHELL__.core),
    startup: await call('startup_file'),
    again: await call('startup_file'),
    withoutKey: await post({}),
    wrongKey: await post({ 'Sonavell-Key': 'guess' }),
    // Announcing more than the host could hold: refused for the missing key, before any room
    // is made for the body.
    hugeWithoutKey: await post({ 'Sonavell-Length': '1000000000000000000' }),
    unknown: await call('Startup_file'),
    version: await __SHELL__.app.getVersion(),
    stored: localStorage.getItem('corvessa:probe'),
    missingFile: (await fetch('no-such-file.js')).status,
    types: await Promise.all(['index.html', 'dsp.wasm', 'desktop.js', 'style.css']
      .map(async (f) => (await fetch(f)).headers.get('Content-Type'))),
    scrollbarWidth: (() => {
      const box = document.createElement('div');
      box.style.cssText = 'position: absolute; width: 100px; height: 100px; overflow: scroll';
      document.body.append(box);
      const width = box.offsetWidth - box.clientWidth;
      box.remove();
      return width;
    })(),
  });
  const base = document.createElement('base');
  base.href = ${JSON.stringify(elsewhere)};
  document.head.prepend(base);
  let leaked = null;
  Object.defineProperty(Object.prototype, 'Sonavell-Key', { set(v) { leaked = v; }, configurable: true });
  const underBase = await call('startup_file');
  delete Object.prototype['Sonavell-Key'];
  base.remove();
  report({ underBase, leaked });
  localStorage.setItem('corvessa:probe', 'kept');
  const opened = window.open('index.html');
  location.assign('https://example.invalid/');
  const width = innerWidth;
  await __SHELL__.webview.getCurrent().setZoom(2);
  setTimeout(() => report({ stayed: location.href, opened: opened === null, zoomed: innerWidth / width }), 1000);
})();
`;

// Records every request it gets.
async function recordingServer(t) {
  const received = [];
  const server = createServer((request, response) => {
    received.push(`${request.method} ${request.url}`);
    response.end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  return { address: `http://127.0.0.1:${server.address().port}/`, received };
}

test('the program serves the page, answers it, and ends with 0 when its window closes', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-app-');
  mkdirSync(join(home, 'Set.corvessa'));
  writeFileSync(join(home, 'notes.txt'), 'not a project');
  writeFileSync(join(home, 'Live Set.CORVESSA'), 'CORVESSA');
  const elsewhere = await recordingServer(t);
  const launch = (home, args) => launchProgram(home, args, probe(elsewhere.address));

  const run = launch(home, ['notes.txt', 'Set.corvessa', 'Live Set.CORVESSA']);
  t.after(() => run.child.kill('SIGKILL'));
  const page = await run.next('ready');
  assert.equal(page.ready, 'sonavell://app/index.html');
  assert.equal(page.frozen, true);
  assert.equal(page.startup, 'Live Set.CORVESSA', 'the first argument that is a project file, as given');
  assert.equal(page.again, 'Live Set.CORVESSA');
  assert.equal(page.withoutKey, 403);
  assert.equal(page.wrongKey, 403);
  assert.equal(page.hugeWithoutKey, 403, 'the key is checked before the body is reserved');
  assert.deepEqual(page.unknown, { failed: 'Command Startup_file not found' });
  assert.equal(page.version, '1.1.5');
  assert.equal(page.stored, null);
  assert.equal(page.missingFile, 404);
  assert.deepEqual(page.types, ['text/html; charset=utf-8', 'application/wasm',
    'text/javascript; charset=utf-8', 'text/css; charset=utf-8']);
  // Overlay scrollbars would keep the web view painting on every frame while anything can scroll.
  assert.ok(page.scrollbarWidth > 0, `classic scrollbars take room (${page.scrollbarWidth} px)`);
  const guarded = await run.next('underBase');
  assert.equal(guarded.underBase, 'Live Set.CORVESSA', 'commands reach the program under a <base>');
  assert.equal(guarded.leaked, null, 'no setter on Object.prototype sees the key');
  assert.deepEqual(elsewhere.received, [], 'nothing reaches the server a <base> names');
  const later = await run.next('stayed');
  assert.equal(later.stayed, 'sonavell://app/index.html', 'navigation stays on the page');
  assert.equal(later.opened, true, 'no new window');
  assert.ok(Math.abs(later.zoomed - 0.5) < 0.01, 'page zoom 2 halves the layout width');

  assert.equal(run.close(), 0, 'the window is there to close');
  assert.equal((await run.next('closeRequest')).closeRequest, 1);
  const early = await Promise.race([run.exited, new Promise((r) => setTimeout(() => r(null), 1500))]);
  assert.equal(early, null, 'a cancelled close keeps the window open');

  assert.equal(run.close(), 0);
  assert.equal((await run.next('closeRequest')).closeRequest, 2);
  assert.deepEqual(await run.exited, { code: 0, signal: null });
  assert.ok(existsSync(join(home, 'data', 'Sonavell', 'website-data')), 'website data under the XDG data home');

  const again = launch(home, []);
  t.after(() => again.child.kill('SIGKILL'));
  const second = await again.next('ready');
  assert.equal(second.startup, null, 'no argument, no open request: no project');
  assert.equal(second.stored, 'kept', 'local storage survives a restart');

  // A second start with a project file hands it to the running program and ends.
  const forwarder = launch(home, ['Live Set.CORVESSA']);
  assert.deepEqual(await forwarder.exited, { code: 0, signal: null });
  again.close();
  const asked = await again.next('closeRequest');
  assert.equal(asked.startup, join(home, 'Live Set.CORVESSA'), 'the open request is recorded');
  again.close();
  assert.deepEqual(await again.exited, { code: 0, signal: null });
});

// Starts a folder dialog, whose worker waits for it, and destroys the window once the test has
// seen the dialog and created `go`.
const destroyWhilePicking = (go) => pageModuleScript(`
const invoke = __SHELL__.core.invoke;
invoke('pick_folder', { title: 'Still choosing' });
report({ asking: true });
while (!(await invoke('file_info', { path: ${JSON.stringify(go)} }))) {
  await new Promise((resolve) => setTimeout(resolve, 100));
}
report({ destroying: true });
__SHELL__.window.getCurrent().destroy();
`);

// The processes of one run, the program's helpers among them: they inherit its environment.
function processesOf(run) {
  const marker = `SONAVELL_TEST_SCRIPT=${run.env.SONAVELL_TEST_SCRIPT}`;
  return readdirSync('/proc').filter((pid) => {
    try {
      return /^\d+$/.test(pid) && readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(marker);
    } catch {
      return false; // gone meanwhile, or not ours to read
    }
  });
}

test('destroying the window ends the program with 0 while a dialog command still runs', { timeout: 300000 }, async (t) => {
  const home = mkdtempSync(join(tmpdir(), 'sonavell-destroy-'));
  const go = join(home, 'go');
  const run = launchProgram(home, [], destroyWhilePicking(go));
  t.after(() => {
    run.child.kill('SIGKILL');
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  });
  await run.next('asking');
  assert.ok(visibleWindow('Still choosing'), 'the folder dialog shows');
  assert.ok(processesOf(run).length > 1, 'the program and its web helpers are running');

  writeFileSync(go, '');
  await run.next('destroying');
  const hung = new Promise((resolve) => setTimeout(() => resolve('still running after 15 s'), 15000).unref());
  assert.deepEqual(await Promise.race([run.exited, hung]), { code: 0, signal: null });
  assert.equal(windowExists('Still choosing'), false, 'no dialog is left');
  await waitFor(() => processesOf(run).length === 0);
  assert.deepEqual(processesOf(run), [], 'no process of the run is left');
});
