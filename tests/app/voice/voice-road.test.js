// The voice tools in the real program, as a new user meets them: the add-on is offered and its
// installer runs in a real xterm, a voice model is added through the open dialog, then the vocal
// is given a new voice, tuned, cleaned up, harmonised and re-sung with a moved note, each result
// on a new track under it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchProgram, pageModuleScript, testHome } from '../support/program.js';
import { answerFileDialog, closeInstallerWindows } from '../support/windows.js';

const WALK = pageModuleScript(`
const { state, editor } = await import('./app/arrange/model.js');
const { afterEdit } = await import('./app/arrange/edit.js');
const { commands } = await import('./app/commands.js');
const $ = (selector) => document.querySelector(selector);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const until = async (what, check, ms = 60000) => {
  for (const end = Date.now() + ms; !check(); await sleep(100)) if (Date.now() > end) throw new Error('timed out waiting for ' + what);
};
const button = (label) => [...document.querySelectorAll('#vcInfo button')].find((b) => b.textContent === label);
const tracks = () => state.tracks.map((t) => t.name);
// Runs a dialog's tool and waits for it to close, or fails with its progress line.
const run = async (dialog, prefix) => {
  await until(dialog + ' ready', () => !$('#' + prefix + 'Go').disabled);
  $('#' + prefix + 'Go').click();
  await until(dialog + ' result', () => $('#' + dialog).hidden || / failed: |Couldn't/.test($('#' + prefix + 'Progress').textContent), 90000);
  if (!$('#' + dialog).hidden) throw new Error($('#' + prefix + 'Progress').textContent);
};
const key = (init) => document.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
try {
  await until('the page wired', () => commands.voice);
  // Two seconds of a sung-like A3 with a slow vibrato.
  const rate = 44100;
  const buffer = new AudioBuffer({ length: rate * 2, numberOfChannels: 1, sampleRate: rate });
  let phase = 0;
  buffer.getChannelData(0).forEach((_, i, data) => {
    phase += (2 * Math.PI * 220 * (1 + 0.004 * Math.sin(2 * Math.PI * 5 * i / rate))) / rate;
    data[i] = 0.3 * Math.sin(phase) + 0.1 * Math.sin(2 * phase) + 0.05 * Math.sin(3 * phase);
  });
  editor.sources.set('vox', { id: 'vox', name: 'Road Vocals.wav', path: 'Road Vocals.wav', buffer, duration: 2, bpm: 120, detectedBpm: 120,
    firstBeat: 0, beatmatch: false, analyzed: true, key: { pc: 9, mode: 'minor' }, peaks: new Float32Array(400), stretches: new Map(), stretchPending: new Set() });
  state.tracks.push({ id: 't1', name: 'Vocal', color: '#ff5f8a', volume: 1, pan: 0, mute: false, solo: false, fx: {} });
  state.clips.push({ id: 'c1', trackId: 't1', sourceId: 'vox', startBeat: 0, offset: 0, length: 4, gain: 1 });
  editor.uid = 100;
  afterEdit();
  const clip = state.clips[0];

  await commands.voice(clip);
  await until('the add-on offer', () => button('Install'));
  report({ step: { offer: $('#vcInfo').firstChild.textContent } });
  button('Install').click();
  await until('the installer toast', () => $('#toast').textContent.startsWith('The installer opened'));
  while (!/^(Runs on|Uses your)/.test($('#vcInfo').textContent)) {
    await sleep(1000);
    button('Check again')?.click();
    await until('the status', () => button('Check again') || /^(Runs on|Uses your)/.test($('#vcInfo').textContent), 30000);
  }
  report({ step: { ready: $('#vcInfo').textContent } });

  report({ step: { picking: true } });
  $('#vcAdd').click();
  await until('the added voice', () => $('#toast').textContent.startsWith('Added the voice') || $('#toast').textContent.startsWith('Could not'), 60000);
  report({ step: { added: $('#toast').textContent } });
  $('#vcPitch').value = '12';
  await run('voiceDlg', 'vc');
  report({ step: { voiced: tracks() } });

  commands.autotune(clip);
  await run('tuneDlg', 'at');
  report({ step: { tuned: tracks() } });

  commands.cleanup(clip);
  await run('cleanDlg', 'cl');
  report({ step: { cleaned: { tracks: tracks(), toast: $('#toast').textContent } } });

  commands.harmonies(clip);
  const boxes = [...document.querySelectorAll('#hmVoices input[type=checkbox]')];
  if (!boxes.some((b) => b.checked)) boxes[0].click();
  await run('harmDlg', 'hm');
  report({ step: { harmonised: tracks() } });

  commands.noteEditor(clip);
  await until('the notes', () => $('#neMsg').hidden, 60000);
  key({ key: 'a', ctrlKey: true });
  key({ key: 'ArrowUp' });
  $('#neApply').click();
  await until('the edited vocal', () => $('#noteDlg').hidden || /Couldn't/.test($('#neProgress').textContent), 90000);
  report({ step: { edited: { tracks: tracks(), toast: $('#toast').textContent, progress: $('#neProgress').textContent } } });
} catch (error) {
  report({ step: { error: String(error) } });
}`);

test('install, add a voice model, change the voice, tune, clean up, harmonise, re-sing a note', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'voice-road-');
  const model = join(home, 'Alto.pth');
  writeFileSync(model, 'stand-in model weights');
  const run = launchProgram(home, [], WALK);
  t.after(async () => {
    closeInstallerWindows();
    run.child.kill();
    await run.exited;
  });
  const step = (key) => run.step(key, 150000);

  assert.ok((await step('offer')).length > 0);
  assert.match(await step('ready'), /^(Runs on|Uses your)/);
  assert.ok(existsSync(join(home, 'data', 'Corvessa', 'voice-venv', 'bin', 'python')), 'the installer made the environment');
  closeInstallerWindows();

  await step('picking');
  const modelDialog = answerFileDialog('Open', model);
  // The second dialog, for the index, has the same title as the first, which may still show.
  answerFileDialog('Open', null, { except: modelDialog }); // no index file
  assert.equal(await step('added'), 'Added the voice "Alto" (kept in your Music folder)');
  assert.deepEqual(readdirSync(join(home, 'Music', 'Corvessa Voices', 'Alto')), ['Alto.pth']);

  const voiced = await step('voiced');
  assert.equal(voiced.length, 2, JSON.stringify(voiced));
  assert.equal(voiced[0], 'Vocal');
  assert.equal((await step('tuned')).length, 3);
  const cleaned = await step('cleaned');
  assert.equal(cleaned.tracks.length, 4, JSON.stringify(cleaned));
  assert.ok((await step('harmonised')).length >= 5);
  const edited = await step('edited');
  assert.doesNotMatch(edited.progress, /Couldn't/);
  assert.ok(edited.tracks.includes('Edited notes'), JSON.stringify(edited));
  assert.match(edited.toast, /^1 note moved — the edited vocal is on a new track under the original$/);
});
