// A two-hour recording in the real program: a click track at 120 BPM made by the test and
// encoded with ffmpeg is dropped on the timeline, decoded, analysed, placed and drawn, while the
// web process and the host together stay within 1.5 times the decoded audio (resident memory
// read from /proc). The host gives its copy back once the page holds the audio (also after a
// short file has come and gone before it), and gives back a decoding the page never collected
// when the page loads again and when its process dies.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launchProgram, pageModuleScript, testHome } from '../support/program.js';
import { DROP_ON_LANES } from '../support/page-drop.js';
import { residentBytes, webProcessesOf } from '../support/processes.js';
import { waitFor } from '../support/wait.js';

const SECONDS = 7200;
const LOOP_SECONDS = 30;
// What the host may keep once it has handed a decoding over, against the audio's size: its
// allocator's working pieces, far below the copy it held.
const HOST_LEFT = 0.1;

// Thirty seconds of clicks over a low hum, looped for two hours into a stereo MP3.
function twoHourSet(folder) {
  mkdirSync(folder, { recursive: true });
  const loop = join(folder, 'loop.wav');
  const click = "0.8*sin(2*PI*1800*t)*lt(mod(t\\,0.5)\\,0.01)+0.05*sin(2*PI*110*t)";
  const quiet = ['-hide_banner', '-loglevel', 'error', '-y'];
  execFileSync('ffmpeg', [...quiet, '-f', 'lavfi', '-i', `aevalsrc=${click}|${click}:s=44100:d=${LOOP_SECONDS}`, '-c:a', 'pcm_s16le', loop]);
  execFileSync('ffmpeg', [...quiet, '-stream_loop', String(SECONDS / LOOP_SECONDS - 1), '-i', loop, '-c:a', 'libmp3lame', '-b:a', '96k', join(folder, 'set.mp3')]);
}

// First load: a short file opened, then the long one dropped on the lanes as a drop from the
// system brings it (a file object), then a decoding of it asked for and never collected before
// the page loads again. Next load: another such decoding, left for the test to end the web
// process.
const probe = (path, shortPath) => pageModuleScript(`${DROP_ON_LANES}
try {
  // The editor module may still be starting after the load event.
  while (!document.querySelector('#libList').childElementCount) await new Promise((resolve) => setTimeout(resolve, 100));
  const { desktop } = await import('/desktop.js');
  const { hooks } = await import('/app/hooks.js');
  const path = ${JSON.stringify(path)};
  if (sessionStorage.getItem('long-files') === 'reloaded') {
    await desktop.decodeAudio(path, hooks.audio().sampleRate);
    report({ heldAgain: true });
  } else {
    const { editor, state } = await import('/app/arrange/model.js');
    const { drawView } = await import('/app/timeline/frame.js');
    const { decodeFileInHost } = await import('/app/library/host-decoding.js');
    await decodeFileInHost(${JSON.stringify(shortPath)}, hooks.audio());
    // The file object of a drop; its bytes read from the host are let go, as a drop has none.
    const file = new File([await desktop.readFile(path)], 'set.mp3', { lastModified: 1 });
    report({ ready: true });
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const started = performance.now();
    dropOnLanes([file]);
    while (!state.clips.length) await new Promise((resolve) => setTimeout(resolve, 50));
    drawView();
    const seconds = (performance.now() - started) / 1000;
    const src = editor.sources.get('set.mp3');
    report({ placed: { frames: src.buffer.length, channels: src.buffer.numberOfChannels, rate: src.buffer.sampleRate,
      seconds, bpm: src.detectedBpm, peaks: src.peaks.length, clips: state.clips.length } });
    await desktop.decodeAudio(path, hooks.audio().sampleRate);
    report({ held: true });
    sessionStorage.setItem('long-files', 'reloaded');
    await new Promise((resolve) => setTimeout(resolve, 500));
    location.reload();
  }
} catch (error) {
  report({ placed: null, failure: String(error?.message ?? error) + ' ' + error?.stack });
}`);

const MiB = (bytes) => `${(bytes / 2 ** 20).toFixed(0)} MiB`;

test('a two-hour recording dropped on the timeline fits within 1.5 times its audio, and the host keeps no copy', { timeout: 900000 }, async (t) => {
  const home = testHome(t, 'sonavell-long-');
  const music = join(home, 'Music');
  twoHourSet(music);
  const run = launchProgram(home, [], probe(join(music, 'set.mp3'), join(music, 'loop.wav')));
  t.after(() => run.child.kill('SIGKILL'));
  const host = run.child.pid;
  await run.next('ready', 300000);
  const [web] = webProcessesOf(host);
  assert.ok(web, 'the web process is found');
  const idleHost = residentBytes(host);
  let together = 0;
  const sampling = setInterval(() => {
    together = Math.max(together, residentBytes(host) + residentBytes(web));
  }, 50);
  t.after(() => clearInterval(sampling));

  const { placed, failure } = await run.next('placed', 600000);
  clearInterval(sampling);
  assert.ok(placed, failure);
  assert.equal(placed.channels, 2);
  assert.ok(Math.abs(placed.frames / placed.rate - SECONDS) < 1, `lasts ${placed.frames / placed.rate} s`);
  assert.ok(Math.abs(placed.bpm - 120) < 0.5, `measured ${placed.bpm} BPM`);
  assert.equal(placed.peaks, Math.ceil((placed.frames / placed.rate) * 200));
  assert.equal(placed.clips, 1);
  const pcm = placed.frames * placed.channels * 4;
  t.diagnostic(`dropped and placed in ${placed.seconds.toFixed(1)} s; web process and host together peaked at ${MiB(together)} for ${MiB(pcm)} of audio`);
  assert.ok(together <= 1.5 * pcm, `the web process and the host peaked at ${(together / pcm).toFixed(2)} times the audio`);
  const handedOver = () => residentBytes(host) <= idleHost + HOST_LEFT * pcm;
  assert.ok(await waitFor(handedOver, 60000), `the host holds ${MiB(residentBytes(host))} after placing, ${MiB(idleHost)} before`);

  await run.next('held', 300000);
  assert.ok(residentBytes(host) > idleHost + 0.5 * pcm, 'the decoding the page did not collect is held');
  assert.ok(await waitFor(handedOver, 45000), `the host holds ${MiB(residentBytes(host))} after the page loaded again`);

  await run.next('heldAgain', 300000);
  assert.ok(residentBytes(host) > idleHost + 0.5 * pcm, 'the decoding the new page did not collect is held');
  const [pageProcess] = webProcessesOf(host);
  process.kill(pageProcess, 'SIGKILL');
  assert.ok(await waitFor(handedOver, 45000), `the host holds ${MiB(residentBytes(host))} after the web process ended`);
});
