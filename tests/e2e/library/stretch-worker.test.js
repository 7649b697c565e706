// The real stretch worker in a browser: loads the DSP module in a module worker and answers a
// job under its id with the stretched channels.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startPageSession } from '../support/browser.js';

let session;

before(async () => {
  session = await startPageSession();
});

after(() => session?.close());

test('the worker stretches a job sent at once after it starts', async () => {
  const page = await session.browser.newPage();
  await page.goto(`${session.url}blank.html`);
  const reply = await page.evaluate(() => new Promise((resolve, reject) => {
    const worker = new Worker('/stretch-worker.js', { type: 'module' });
    worker.onerror = (event) => reject(new Error(event.message));
    worker.onmessage = ({ data }) => resolve({ id: data.id, error: data.error,
      lengths: data.channels?.map((channel) => channel.length), sentLength: sent.length });
    const channels = [0, 1].map(() => Float32Array.from({ length: 44100 }, (_, i) => Math.sin(i / 10)));
    const sent = channels[0];
    worker.postMessage({ id: 7, channels, rate: 2, sampleRate: 44100 }, channels.map((c) => c.buffer));
  }));
  assert.deepEqual(reply, { id: 7, error: undefined, lengths: [22050, 22050], sentLength: 0 });
  await page.close();
});

test('the page starts the stretch and analysis workers when it loads', async () => {
  const page = await session.browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  const started = (name) => page.waitForEvent('worker', { predicate: (worker) => worker.url().endsWith(`/${name}`) });
  const workers = Promise.all([started('stretch-worker.js'), started('analysis-worker.js')]);
  await page.goto(`${session.url}index.html`);
  assert.equal((await workers).length, 2);
  assert.deepEqual(errors, []);
  await page.close();
});
