// Decoding in the desktop program: a music folder scanned through the host, each song decoded
// by the host from its path when needed, its bytes never read into the page whole. One small
// file per listed format, made with ffmpeg; loop files whose loop chunk follows their audio.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { answerInPage, launchProgram, testHome, pageModuleScript } from '../support/program.js';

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

// `file` with a chunk appended after its audio and its form's size mended, as loop editors
// write them.
function appendChunk(file, id, data, littleEndian) {
  const bytes = readFileSync(file);
  const chunk = Buffer.alloc(8 + data.length);
  chunk.write(id, 0, 'latin1');
  if (littleEndian) chunk.writeUInt32LE(data.length, 4);
  else chunk.writeUInt32BE(data.length, 4);
  data.copy(chunk, 8);
  const whole = Buffer.concat([bytes, chunk]);
  if (littleEndian) whole.writeUInt32LE(whole.length - 8, 4);
  else whole.writeUInt32BE(whole.length - 8, 4);
  writeFileSync(file, whole);
}

test('loop files are analysed from the host\'s pieces with the tempo of their loop chunk, read by parts', { timeout: 300000 }, async (t) => {
  const music = testHome(t, 'sonavell-loops-music-');
  const loop = ['-f', 'lavfi', '-i', 'aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=8', '-ac', '2'];
  const wav = join(music, 'Loop 90 BPM.wav');
  const aiff = join(music, 'loop.aiff');
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...loop, '-c:a', 'pcm_s16le', wav]);
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...loop, '-c:a', 'pcm_s16be', aiff]);
  // 16 beats in 8 s: 120 BPM, which neither the name nor the tone would give.
  const acid = Buffer.alloc(24);
  acid.writeUInt32LE(16, 12);
  acid.writeFloatLE(120, 20);
  appendChunk(wav, 'acid', acid, true);
  const basc = Buffer.alloc(84);
  basc.writeUInt32BE(16, 4);
  appendChunk(aiff, 'basc', basc, false);

  const found = await answerInPage(t, 'sonavell-loops-', {}, `
    const { desktop, DesktopFile } = await import('/desktop.js');
    const { makeSource } = await import('/app/library/sources.js');
    const { ensureAnalysed } = await import('/app/library/decoding.js');
    const { measuresInWorker } = await import('/app/library/measure-runner.js');
    const { hooks } = await import('/app/hooks.js');
    // The program's own start: its audio and its analysis worker.
    while (!measuresInWorker() || !hooks.audio()) await new Promise((resolve) => setTimeout(resolve, 50));
    const reads = [];
    const readFile = desktop.readFile;
    desktop.readFile = (...asked) => (reads.push(asked), readFile(...asked));
    const found = {};
    for (const entry of await desktop.scanFolder(${JSON.stringify(music)})) {
      if (!/\.(wav|aiff)$/.test(entry.name)) continue;
      reads.length = 0;
      const src = makeSource(new DesktopFile(entry.path, entry.name, entry.size, entry.modified), entry.rel, 'Music');
      await ensureAnalysed(src);
      found[entry.name] = { loopKind: src.loopKind, bpm: src.bpm, analyzed: src.analyzed, kept: !!src.buffer,
        duration: Math.round(src.duration * 100) / 100, reads: reads.map(([, offset, length]) => [offset, length]) };
    }
    return found;`);
  for (const [name, loopKind] of [['Loop 90 BPM.wav', 'ACID loop'], ['loop.aiff', 'Apple Loop']]) {
    const { reads, ...result } = found[name];
    assert.deepEqual(result, { loopKind, bpm: 120, analyzed: true, kept: false, duration: 8 }, name);
    assert.ok(reads.length > 0 && reads.every(([offset, length]) => offset >= 0 && length <= 4096), `${name}: ${JSON.stringify(reads)}`);
  }
});
