// A folder of page files served with an empty /blank.html beside them, and headless Chromium,
// for the suites that load single modules rather than the editor.
import { launchBrowser } from './support/browser.js';
import { serveFolder } from './support/server.js';

const BLANK_PAGE = '<!doctype html><title>t</title>';

export async function startPageServer(root) {
  const server = await serveFolder(root, { '/blank.html': BLANK_PAGE });
  const browser = await launchBrowser();
  return {
    base: server.url.replace(/\/$/, ''),
    browser,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}
