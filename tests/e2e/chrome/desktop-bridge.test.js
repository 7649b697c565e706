// desktop.js in a real browser: null without the page API, wired to it when the desktop
// program provides one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startPageSession } from '../support/browser.js';

let session;

before(async () => {
  session = await startPageSession();
});

after(() => session?.close());

test('in a plain browser desktop is null', async () => {
  const page = await session.browser.newPage();
  await page.goto(`${session.url}blank.html`);
  assert.equal(await page.evaluate(async () => (await import('/desktop.js')).desktop), null);
  await page.close();
});

test('with the page API, commands go through its invoke with bytes and encoded headers', async () => {
  const page = await session.browser.newPage();
  await page.addInitScript(() => {
    window.calls = [];
    window.__SHELL__ = Object.freeze({
      core: {
        invoke: async (command, payload, options) => {
          const bytes = payload instanceof Uint8Array ? Array.from(payload) : payload;
          window.calls.push({ command, payload: bytes, options });
          return command === 'stems_file' ? new Uint8Array([104, 105]).buffer : null;
        },
      },
    });
  });
  await page.goto(`${session.url}blank.html`);
  const result = await page.evaluate(async () => {
    const { desktop } = await import('/desktop.js');
    await desktop.saveFile('/Music/Été & co.corvessa', new Blob([new Uint8Array([1, 2, 3])]));
    const stem = await desktop.stems.file('j', 'vocals');
    return { calls: window.calls, stem: await stem.text() };
  });
  assert.deepEqual(result.calls[0], {
    command: 'save_file',
    payload: [1, 2, 3],
    options: { headers: { path: '%2FMusic%2F%C3%89t%C3%A9%20%26%20co.corvessa' } },
  });
  assert.equal(result.stem, 'hi');
  await page.close();
});
