// Decoding in the desktop program: a music folder scanned through the host, each song read
// with read_file only when decoded, and decoded by the web view's platform decoder (GStreamer)
// or the page's own AIFF reader. One small file per listed format, made with ffmpeg.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launchProgram, testHome, pageModuleScript } from '../support/program.js';

const TONE = ['-f', 'lavfi', '-i', 'aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t):s=44100:d=1'];
const FORMATS = {
  'tone.mp3': ['-c:a', 'libmp3lame', '-b:a', '128k'],
  'tone.wav': ['-c:a', 'pcm_s16le'],
  'tone.ogg': ['-c:a', 'libvorbis'],
  'tone.flac': ['-c:a', 'flac'],
  'tone.m4a': ['-c:a', 'aac', '-b:a', '128k'],
  'tone.aac': ['-c:a', 'aac', '-b:a', '128k', '-f', 'adts'],
  'tone.aiff': ['-c:a', 'pcm_s16be'],
  'tone.opus': ['-c:a', 'libopus'],
  'tone.webm': ['-c:a', 'libopus', '-f', 'webm'],
};

const probe = (folder) => pageModuleScript(`
try {
  const { desktop, DesktopFile } = await import('/desktop.js');
  const { fillHooks } = await import('/app/hooks.js');
  const { makeSource } = await import('/app/library/sources.js');
  const { ensureDecoded } = await import('/app/library/decoding.js');
  const context = new OfflineAudioContext(2, 1, 44100);
  fillHooks({ audio: () => context });
  const decoded = {};
  for (const entry of await desktop.scanFolder(${JSON.stringify(folder)})) {
    const file = new DesktopFile(entry.path, entry.name, entry.size, entry.modified);
    const src = makeSource(file, entry.rel, 'Music');
    try {
      const buffer = await ensureDecoded(src);
      decoded[entry.rel] = { duration: buffer.duration, channels: buffer.numberOfChannels,
        loudest: Math.max(...src.peaks), analyzed: src.analyzed };
    } catch (error) {
      decoded[entry.rel] = { failure: String(error?.message ?? error), error: src.error };
    }
  }
  report({ decoded });
} catch (error) {
  report({ decoded: null, failure: String(error) + ' ' + error?.stack });
}`);

test('every listed format decodes in the desktop program', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-decoding-');
  const music = join(home, 'Music');
  mkdirSync(join(music, 'sub'), { recursive: true });
  for (const [name, codec] of Object.entries(FORMATS)) {
    execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...TONE, ...codec, join(music, 'sub', name)]);
  }
  execFileSync('sh', ['-c', `echo not audio > "${join(music, 'broken.mp3')}"`]);

  const run = launchProgram(home, [], probe(music));
  t.after(() => run.child.kill('SIGKILL'));
  const { decoded, failure } = await run.next('decoded');
  assert.ok(decoded, failure);
  assert.deepEqual(Object.keys(decoded).sort(), ['broken.mp3', ...Object.keys(FORMATS).map((n) => 'sub/' + n)].sort());
  for (const name of Object.keys(FORMATS)) {
    const result = decoded['sub/' + name];
    assert.equal(result.failure, undefined, `${name}: ${result.failure}`);
    assert.ok(Math.abs(result.duration - 1) < 0.08, `${name} lasts ${result.duration} s`);
    assert.equal(result.channels, 2, name);
    assert.ok(Math.abs(result.loudest - 0.5) < 0.08, `${name} peaks at ${result.loudest}`);
    assert.equal(result.analyzed, true, name);
  }
  assert.equal(decoded['broken.mp3'].error, true, 'a file no decoder takes is marked');
});
