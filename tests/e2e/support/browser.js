// Headless Chromium for the page tests, and the served page (build/page/, assembled by the build).
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serveFolder } from './server.js';

export const PAGE_DIR = fileURLToPath(new URL('../../../build/page/', import.meta.url));

// `extraArgs`: further Chromium switches, such as an autoplay policy.
export function launchBrowser(extraArgs = []) {
  const args = [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), ...extraArgs];
  return chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args });
}

// An empty page of the same origin, for tests that load single modules rather than the editor.
const BLANK_PAGE = '<!doctype html><title>t</title>';

// Serves the built page (and /blank.html) and opens one browser for a test file; `close` ends both.
// `browserArgs` are extra Chromium switches (fake media devices, for one); `pageDir` another built
// page, for benchmarks that compare builds.
export async function startPageSession({ browserArgs = [], pageDir = PAGE_DIR } = {}) {
  if (!existsSync(join(pageDir, 'index.html'))) throw new Error(`${pageDir} is missing: run ./scripts/build first`);
  const server = await serveFolder(pageDir, { '/blank.html': BLANK_PAGE });
  const browser = await launchBrowser(browserArgs);
  return {
    url: server.url,
    browser,
    close: async () => {
      await browser.close();
      await server.close();
    },
  };
}

// A new page that fails the test on any script error it reports.
export async function openEditor(session, { initScript, viewport = { width: 1440, height: 900 }, deviceScaleFactor = 1 } = {}) {
  const context = await session.browser.newContext({ viewport, deviceScaleFactor });
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error' && !message.text().startsWith('Failed to load resource')) errors.push(message.text());
  });
  // The browser's own favicon probe is not the page's request.
  page.on('response', (response) => {
    if (response.status() >= 400 && !response.url().endsWith('/favicon.ico')) errors.push(`${response.status()} ${response.url()}`);
  });
  return { context, page, errors };
}

// The editor's modules without the editor: a blank page of the same origin, failing on errors.
export async function openBlankPage(session) {
  const editor = await openEditor(session);
  await editor.page.goto(session.url + 'blank.html');
  return editor;
}
