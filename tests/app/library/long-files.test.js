// A two-hour recording in the real program: a click track at 120 BPM made by the test and
// encoded with ffmpeg is decoded, analysed, placed on the timeline and drawn, while the web
// process's peak memory (read from /proc) stays within 1.5 times the decoded audio.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launchProgram, pageModuleScript, testHome } from '../support/program.js';
import { peakResidentBytes, webProcessesOf } from '../support/processes.js';

const SECONDS = 7200;
const LOOP_SECONDS = 30;

// Thirty seconds of clicks over a low hum, looped for two hours into a stereo MP3.
function twoHourSet(folder) {
  mkdirSync(folder, { recursive: true });
  const loop = join(folder, 'loop.wav');
  const click = "0.8*sin(2*PI*1800*t)*lt(mod(t\\,0.5)\\,0.01)+0.05*sin(2*PI*110*t)";
  const quiet = ['-hide_banner', '-loglevel', 'error', '-y'];
  execFileSync('ffmpeg', [...quiet, '-f', 'lavfi', '-i', `aevalsrc=${click}|${click}:s=44100:d=${LOOP_SECONDS}`, '-c:a', 'pcm_s16le', loop]);
  execFileSync('ffmpeg', [...quiet, '-stream_loop', String(SECONDS / LOOP_SECONDS - 1), '-i', loop, '-c:a', 'libmp3lame', '-b:a', '96k', join(folder, 'set.mp3')]);
}

const probe = (path) => pageModuleScript(`
try {
  // The editor module may still be starting after the load event.
  while (!document.querySelector('#libList').childElementCount) await new Promise((resolve) => setTimeout(resolve, 100));
  const { DesktopFile } = await import('/desktop.js');
  const { state } = await import('/app/arrange/model.js');
  const { makeSource } = await import('/app/library/sources.js');
  const { ensureDecoded } = await import('/app/library/decoding.js');
  const { addSourceClip } = await import('/app/arrange/placing.js');
  const { drawView } = await import('/app/timeline/frame.js');
  const src = makeSource(new DesktopFile(${JSON.stringify(path)}, 'set.mp3', 1, 1), 'set.mp3', 'Music');
  const started = performance.now();
  const buffer = await ensureDecoded(src);
  const seconds = (performance.now() - started) / 1000;
  const clip = await addSourceClip(src, 0, 0);
  drawView();
  report({ opened: { frames: buffer.length, channels: buffer.numberOfChannels, rate: buffer.sampleRate, seconds,
    bpm: src.detectedBpm, peaks: src.peaks.length, clip: !!clip, clips: state.clips.length } });
} catch (error) {
  report({ opened: null, failure: String(error?.message ?? error) + ' ' + error?.stack });
}`);

test('a two-hour recording opens, is analysed and placed within 1.5 times its audio in memory', { timeout: 600000 }, async (t) => {
  const home = testHome(t, 'sonavell-long-');
  const music = join(home, 'Music');
  twoHourSet(music);
  const run = launchProgram(home, [], probe(join(music, 'set.mp3')));
  t.after(() => run.child.kill('SIGKILL'));
  const { opened, failure } = await run.next('opened', 400000);
  assert.ok(opened, failure);
  assert.equal(opened.channels, 2);
  assert.ok(Math.abs(opened.frames / opened.rate - SECONDS) < 1, `lasts ${opened.frames / opened.rate} s`);
  assert.ok(Math.abs(opened.bpm - 120) < 0.5, `measured ${opened.bpm} BPM`);
  assert.equal(opened.peaks, Math.ceil((opened.frames / opened.rate) * 200));
  assert.deepEqual([opened.clip, opened.clips], [true, 1]);

  const pcm = opened.frames * opened.channels * 4;
  const [web] = webProcessesOf(run.child.pid);
  assert.ok(web, 'the web process is found');
  const peak = peakResidentBytes(web);
  t.diagnostic(`decoded in ${opened.seconds.toFixed(1)} s; web process peak ${(peak / 2 ** 20).toFixed(0)} MiB for ${(pcm / 2 ** 20).toFixed(0)} MiB of audio`);
  assert.ok(peak <= 1.5 * pcm, `the web process peaked at ${(peak / pcm).toFixed(2)} times the audio`);
});
