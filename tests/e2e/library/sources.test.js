// Sources and decoding in a plain browser: every listed format through the platform decoder or
// the page's own AIFF reader, loop metadata, tempo measuring and the analysis cache across a
// reload. The files are made at test time with sox and ffmpeg.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openEditor, startPageSession } from '../support/browser.js';
import { clickWav } from '../../fixtures/click-wav.js';

const ffmpeg = (...args) => execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args]);
const TONE = ['-f', 'lavfi', '-i', 'aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t):s=44100:d=1'];

// One second of a 440 Hz tone at half scale in each format.
const FORMATS = {
  'tone.wav': ['-c:a', 'pcm_s16le'],
  'tone.mp3': ['-c:a', 'libmp3lame', '-b:a', '128k'],
  'tone.ogg': ['-c:a', 'libvorbis'],
  'tone.oga': ['-c:a', 'flac', '-f', 'ogg'],
  'tone.flac': ['-c:a', 'flac'],
  'tone.m4a': ['-c:a', 'aac', '-b:a', '128k'],
  'tone.aac': ['-c:a', 'aac', '-b:a', '128k', '-f', 'adts'],
  'tone.opus': ['-c:a', 'libopus'],
  'tone.webm': ['-c:a', 'libopus', '-f', 'webm'],
  'tone.aiff': ['-c:a', 'pcm_s16be'],
  'tone sowt.aif': ['-c:a', 'pcm_s16le', '-f', 'aiff'],
};

let session, folder;
const files = {};
before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'sources-e2e-'));
  for (const [name, codec] of Object.entries(FORMATS)) {
    ffmpeg(...TONE, ...codec, join(folder, name));
    files[name] = readFileSync(join(folder, name));
  }
  files['clicks.wav'] = clickWav(8);
  files['loop.wav'] = clickWav(4, 6); // 6 beats in 4 s: 90 BPM, whatever the chunk states
  files['broken.mp3'] = Buffer.from('this is no audio at all, just text that claims to be an mp3');
  session = await startPageSession();
});
after(async () => {
  await session?.close();
  rmSync(folder, { recursive: true, force: true });
});

// The editor page with the sources modules at hand and an audio context for decoding; the
// files answer under /fixtures/.
async function openSources() {
  const editor = await openEditor(session);
  await editor.context.route('**/fixtures/**', (route) => {
    const name = decodeURIComponent(new URL(route.request().url()).pathname.slice('/fixtures/'.length));
    return route.fulfill({ status: 200, body: files[name], contentType: 'application/octet-stream' });
  });
  await editor.page.goto(session.url + 'index.html');
  await editor.page.evaluate(async () => {
    const { fillHooks } = await import('/app/hooks.js');
    const context = new OfflineAudioContext(2, 1, 44100);
    fillHooks({ audio: () => context });
  });
  return editor;
}

// Makes and decodes a source in the page; answers what the library would show of it.
function decodeInPage(page, name) {
  return page.evaluate(async (fileName) => {
    const { makeSource } = await import('/app/library/sources.js');
    const { ensureDecoded } = await import('/app/library/decoding.js');
    const bytes = await (await fetch('/fixtures/' + encodeURIComponent(fileName))).arrayBuffer();
    const src = makeSource(new File([bytes], fileName, { lastModified: 1000 }), fileName, 'Test');
    let failure = null;
    try {
      await ensureDecoded(src);
    } catch (error) {
      failure = String(error?.message ?? error);
    }
    return {
      failure,
      error: src.error,
      duration: src.duration,
      channels: src.buffer?.numberOfChannels,
      peakCount: src.peaks?.length,
      loudest: src.peaks ? Math.max(...src.peaks) : null,
      analyzed: src.analyzed,
      bpm: src.bpm,
      detectedBpm: src.detectedBpm,
      firstBeat: src.firstBeat,
      loopKind: src.loopKind,
      hasKey: 'key' in src,
      cached: localStorage.getItem(`corvessa:${fileName}|${bytes.byteLength}|1000`),
    };
  }, name);
}

describe('decoding in a plain browser', () => {
  test('every listed format decodes into a buffer with its peaks', async () => {
    const { page, context } = await openSources();
    for (const name of Object.keys(FORMATS)) {
      const result = await decodeInPage(page, name);
      assert.equal(result.failure, null, `${name}: ${result.failure}`);
      assert.ok(Math.abs(result.duration - 1) < 0.08, `${name} lasts ${result.duration} s`);
      assert.equal(result.channels, 2, name);
      assert.equal(result.peakCount, Math.ceil(result.duration * 200), name);
      assert.ok(Math.abs(result.loudest - 0.5) < 0.08, `${name} peaks at ${result.loudest}`);
      assert.equal(result.analyzed, true);
      assert.equal(result.hasKey, true, 'the key was looked for');
      assert.ok(result.cached, `${name} has a cache entry`);
    }
    await context.close();
  });

  test('a click track is measured at its tempo; a loop takes its tempo from its beat count', async () => {
    const { page, context } = await openSources();
    const clicks = await decodeInPage(page, 'clicks.wav');
    assert.ok(Math.abs(clicks.detectedBpm - 120) < 1, `measured ${clicks.detectedBpm}`);
    assert.equal(clicks.bpm, clicks.detectedBpm);
    assert.equal(clicks.loopKind, null);
    const loop = await decodeInPage(page, 'loop.wav');
    assert.deepEqual([loop.loopKind, loop.bpm, loop.detectedBpm, loop.firstBeat], ['ACID loop', 90, 90, 0]);
    await context.close();
  });

  test('a file no decoder takes rejects and is marked', async () => {
    const { page, context } = await openSources();
    const result = await decodeInPage(page, 'broken.mp3');
    assert.ok(result.failure, 'rejected');
    assert.equal(result.error, true);
    assert.equal(result.cached, null);
    await context.close();
  });

  test('after a reload the cached analysis is shown at once, without decoding', async () => {
    const { page, context } = await openSources();
    const first = await decodeInPage(page, 'clicks.wav');
    await page.reload();
    const restored = await page.evaluate(async () => {
      const { makeSource } = await import('/app/library/sources.js');
      const bytes = await (await fetch('/fixtures/clicks.wav')).arrayBuffer();
      const src = makeSource(new File([bytes], 'clicks.wav', { lastModified: 1000 }), 'clicks.wav', 'Test');
      const touched = makeSource(new File([bytes], 'clicks.wav', { lastModified: 2000 }), 'clicks.wav', 'Other');
      return { analyzed: src.analyzed, bpm: src.bpm, loopKind: src.loopKind, buffer: src.buffer, changedFile: touched.analyzed };
    });
    assert.deepEqual(restored, { analyzed: true, bpm: first.bpm, loopKind: null, buffer: null, changedFile: false });
    await context.close();
  });
});
