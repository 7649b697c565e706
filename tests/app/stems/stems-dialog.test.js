// The stems dialog in the real program, as a new user meets it: the add-on is offered, its
// installer runs in a real xterm, "Check again" finds it, the song is separated onto new tracks,
// reopening offers the stems made before, and removing the add-ons leaves the stems in place.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { launchProgram, pageModuleScript, testHome } from '../support/program.js';
import { closeInstallerWindows } from '../support/windows.js';

const DIALOG = pageModuleScript(`
const { state, editor } = await import('./app/arrange/model.js');
const { afterEdit } = await import('./app/arrange/edit.js');
const { openStems } = await import('./app/stems/stems-dialog.js');
const { removeAddons } = await import('./app/stems/addons.js');
const $ = (selector) => document.querySelector(selector);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const until = async (what, check, ms = 60000) => {
  for (const end = Date.now() + ms; !check(); await sleep(100)) if (Date.now() > end) throw new Error('timed out waiting for ' + what);
};
const button = (label) => [...document.querySelectorAll('#stInfo button')].find((b) => b.textContent === label);
try {
  const buffer = new AudioBuffer({ length: 44100, numberOfChannels: 2, sampleRate: 44100 });
  for (let c = 0; c < 2; c++) buffer.getChannelData(c).forEach((_, i, data) => { data[i] = 0.4 * Math.sin(i * 0.03 * (c + 1)); });
  editor.sources.set('song', { id: 'song', name: 'Road Song.wav', path: 'Road Song.wav', buffer, duration: 1, bpm: 120, detectedBpm: 120,
    firstBeat: 0, beatmatch: false, analyzed: true, peaks: new Float32Array(200), stretches: new Map(), stretchPending: new Set() });
  state.tracks.push({ id: 't1', name: 'Song', color: '#4fb3ff', volume: 1, pan: 0, mute: false, solo: false, fx: {} });
  state.clips.push({ id: 'c1', trackId: 't1', sourceId: 'song', startBeat: 0, offset: 0, length: 1, gain: 1 });
  editor.uid = 100;
  afterEdit();
  const clip = state.clips[0];

  openStems(clip);
  await until('the add-on offer', () => button('Install'));
  report({ step: { offer: $('#stInfo').firstChild.textContent } });
  button('Install').click();
  await until('the installer toast', () => $('#toast').textContent.startsWith('The installer opened'));
  // What a user does once the installer says it is done: Check again, until the add-on answers.
  while (!$('#stInfo').textContent.startsWith('Runs on the CPU')) {
    await sleep(1000);
    button('Check again')?.click();
    await until('the status', () => button('Check again') || $('#stInfo').textContent.startsWith('Runs on'), 30000);
  }
  report({ step: { ready: $('#stInfo').textContent } });

  await until('the lookup', () => !$('#stGo').disabled);
  $('#stGo').click();
  await until('the stems', () => $('#stemsDlg').hidden || $('#stProgress').textContent.startsWith('Separation failed'), 90000);
  report({ step: { placed: { tracks: state.tracks.map((t) => [t.name, t.mute]), progress: $('#stProgress').textContent, toast: $('#toast').textContent } } });

  openStems(clip);
  await until('the earlier stems', () => $('#stGo').textContent === 'Use existing stems');
  report({ step: { existing: $('#stExisting').textContent } });
  $('#stCancel').click();

  window.confirm = () => true; // the user answers the question with OK
  await removeAddons();
  report({ step: { removed: $('#toast').textContent } });
} catch (error) {
  report({ step: { error: String(error) } });
}`);

test('install in a terminal, check again, separate, reuse, remove: the stems stay', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'stems-dialog-');
  const run = launchProgram(home, [], DIALOG);
  t.after(async () => {
    closeInstallerWindows();
    run.child.kill();
    await run.exited;
  });
  // The page reports its steps in order; a failure ends them.
  const step = (key) => run.step(key);

  assert.match(await step('offer'), /^Stem separation is an add-on that isn't installed yet\./);
  assert.match(await step('ready'), /^Runs on the CPU/);
  assert.ok(existsSync(join(home, 'data', 'Corvessa', 'venv', 'bin', 'python')), 'the installer made the environment');
  closeInstallerWindows();

  const placed = await step('placed');
  assert.deepEqual(placed.tracks, [['Song', true], ['Drums', false], ['Bass', false], ['Other', false], ['Vocals', false]], JSON.stringify(placed));
  assert.equal(placed.toast, 'Separated into 4 stems — saved in your Music folder');
  const folder = join(home, 'Music', 'Corvessa Stems', 'Road Song (4 stems fast)');
  assert.deepEqual(readdirSync(folder).filter((f) => f.endsWith('.wav')).sort(), ['bass.wav', 'drums.wav', 'other.wav', 'vocals.wav']);

  assert.match(await step('existing'), /^These stems were already made on .+: drums, bass, other, vocals\./);
  assert.match(await step('removed'), /^AI add-ons removed: \d+\.\d GB freed$/);
  assert.equal(existsSync(join(home, 'data', 'Corvessa', 'venv')), false);
  assert.deepEqual(readdirSync(folder).filter((f) => f.endsWith('.wav')).sort(), ['bass.wav', 'drums.wav', 'other.wav', 'vocals.wav'], 'the stems stay');
});
