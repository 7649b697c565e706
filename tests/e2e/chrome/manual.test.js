// The manual as it ships in the program's resource folder, opened the way the desktop opens it:
// a file in a browser, which it asks for nothing more and which finds its way around itself.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchBrowser, PAGE_DIR } from '../support/browser.js';

const MANUAL = join(PAGE_DIR, '..', 'resources', 'Sonavell Manual.html');

let browser;
before(async () => { browser = await launchBrowser(); });
after(() => browser.close());

test('the shipped manual loads nothing but itself, and its contents lead to every section', async () => {
  const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  const requests = [];
  const errors = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  const url = pathToFileURL(MANUAL).href;
  await page.goto(url);
  assert.deepEqual(requests, [url]);
  assert.deepEqual(errors, []);
  assert.equal(await page.title(), 'Sonavell Manual');

  const entries = await page.$$eval('nav a', (links) => links.map((a) => a.textContent));
  assert.ok(entries.includes('Keyboard shortcuts') && entries.includes('The AI add-ons'), entries.join(' | '));
  for (const entry of entries) {
    await page.locator('nav a', { hasText: entry }).click();
    const section = await page.evaluate(() => {
      const target = document.querySelector(location.hash);
      const box = target.getBoundingClientRect();
      return { text: target.textContent, top: box.top, height: innerHeight };
    });
    assert.ok(section.text.endsWith(entry), `${entry} leads to its heading: ${section.text}`);
    assert.ok(section.top > -1 && section.top < section.height, `${entry} is scrolled into view: ${section.top}`);
    await page.evaluate(() => window.scrollTo(0, 0));
  }
  assert.deepEqual(requests, [url], 'nothing was fetched on the way');
  await page.close();
});
