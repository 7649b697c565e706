// The library's test files, made with ffmpeg at test time, served to the page under /fixtures/,
// and small readers of what the library panel shows.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { untilDrawn } from './arrangement.js';
import { after, before } from 'node:test';
import { openEditor, startPageSession } from './browser.js';

const ffmpeg = (...args) => execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args]);
const tone = (seconds) => ['-f', 'lavfi', '-i', `aevalsrc=0.4*sin(2*PI*330*t)|0.4*sin(2*PI*330*t):s=22050:d=${seconds}`];

// tone.wav (1 s), long.aiff (3 s, 16-bit AIFF), broken.wav (text).
export function makeLibraryFiles() {
  const folder = mkdtempSync(join(tmpdir(), 'library-e2e-'));
  ffmpeg(...tone(1), '-c:a', 'pcm_s16le', join(folder, 'tone.wav'));
  ffmpeg(...tone(3), '-c:a', 'pcm_s16be', join(folder, 'long.aiff'));
  const files = {
    'tone.wav': readFileSync(join(folder, 'tone.wav')),
    'long.aiff': readFileSync(join(folder, 'long.aiff')),
    'broken.wav': Buffer.from('no audio in here, only words'),
  };
  rmSync(folder, { recursive: true, force: true });
  return files;
}

// The test files and a page session for one test file, made before its tests and closed after.
export function libraryTestSession() {
  const shared = {};
  before(async () => {
    shared.files = makeLibraryFiles();
    shared.session = await startPageSession();
  });
  after(() => shared.session?.close());
  return shared;
}

// The editor, started, with `files` answering under /fixtures/.
export async function openLibraryPage(session, files, options = {}) {
  const editor = await openEditor(session, options);
  await editor.context.route('**/fixtures/**', (route) => {
    const name = decodeURIComponent(new URL(route.request().url()).pathname.slice('/fixtures/'.length));
    return route.fulfill({ status: 200, body: files[name], contentType: 'application/octet-stream' });
  });
  await editor.page.goto(session.url + 'index.html');
  await untilDrawn(editor.page);
  return editor;
}

export const libraryRows = (page) => page.$$eval('#libList .lib-row', (rows) => rows.map((row) => {
  const [, name, folder, key, bpm, dur] = row.children;
  return { name: name.textContent, folder: folder.textContent, key: key.textContent, keyTip: key.title, bpm: bpm.textContent, dur: dur.textContent };
}));

export const rowNames = async (page) => (await libraryRows(page)).map((row) => row.name);

// The arrangement's clips as [track row, start beat, file name], once there are `count`.
export async function placedClips(page, count) {
  await page.evaluate(async () => (window.arrangement = await import('/app/arrange/model.js')));
  await page.waitForFunction((n) => window.arrangement.state.clips.length >= n, count);
  return page.evaluate(async () => {
    const { state, editor } = await import('/app/arrange/model.js');
    return state.clips.map((c) => [state.tracks.findIndex((t) => t.id === c.trackId), c.startBeat, editor.sources.get(c.sourceId).name]);
  });
}
export const toastText = (page) => page.$eval('#toast', (el) => el.textContent);
