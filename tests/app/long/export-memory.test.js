// Memory after exports in the desktop program: the same mastered mix is exported ten times in a
// row through the export dialog, and the web process's resident memory, read from /proc after
// each export, must come back to within 10 % of what it was after the first.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launchProgram, testHome, pageModuleScript } from '../support/program.js';
import { residentKiB, webProcessOf } from '../support/processes.js';
import { waitFor } from '../support/wait.js';

const EXPORTS = 10;
const SECONDS = 150;
const RATE = 44100;

// Two tracks of 150 s, one with reverb; each export is mastered and written as a 24-bit WAV to
// the path the save dialog would answer. The page waits for the test's go before each export.
const probe = (path) => pageModuleScript(`
try {
  while (!document.title.endsWith(' \\u2014 Sonavell')) await new Promise((r) => setTimeout(r, 50));
  const { state, editor } = await import('/app/arrange/model.js');
  const { defaultFx } = await import('/app/arrange/fx-record.js');
  const { desktop } = await import('/desktop.js');
  desktop.pickSavePath = async () => ${JSON.stringify(path)};
  const source = (id, fill) => {
    const buffer = new AudioBuffer({ numberOfChannels: 2, length: ${SECONDS * RATE}, sampleRate: ${RATE} });
    for (let c = 0; c < 2; c++) { const d = buffer.getChannelData(c); for (let i = 0; i < d.length; i++) d[i] = fill(i); }
    return { id, name: id, path: id, folder: null, buffer, duration: ${SECONDS}, bpm: 120, beatmatch: false, firstBeat: 0,
      analyzed: true, stretches: new Map(), stretchPending: new Set() };
  };
  editor.sources.set('tone.wav', source('tone.wav', (i) => 0.3 * Math.sin(i / 20) * (1 + Math.sin(i / 44100))));
  editor.sources.set('pulse.wav', source('pulse.wav', (i) => (i % 22050 < 2000 ? 0.5 * Math.sin(i / 7) : 0)));
  const reverb = { ...defaultFx(), reverb: { ...defaultFx().reverb, on: true } };
  const track = (id, fx) => ({ id, name: id, color: '#4fb3ff', height: 104, volume: 1, pan: 0, mute: false, solo: false, fx });
  const clip = (id, trackId, sourceId) => ({ id, trackId, sourceId, startBeat: 0, offset: 0, length: ${SECONDS}, gain: 1, pitch: 0, reverse: false });
  Object.assign(state, { bpm: 120, tracks: [track('t1', defaultFx()), track('t2', reverb)],
    clips: [clip('c1', 't1', 'tone.wav'), clip('c2', 't2', 'pulse.wav')] });
  for (let n = 1; n <= ${EXPORTS}; n++) {
    document.querySelector('#btnExport').click();
    for (const [id, value] of Object.entries({ exFormat: 'wav', exBits: '24', exMaster: 'stream', exMasterStyle: 'warm' })) {
      const control = document.getElementById(id);
      control.value = value;
      control.dispatchEvent(new Event('change'));
    }
    document.querySelector('#toast').textContent = '';
    document.querySelector('#exGo').click();
    const toast = () => document.querySelector('#toast').textContent;
    const failed = () => document.querySelector('#exProgress').textContent.startsWith('Export failed');
    while (!toast().startsWith('Exported') && !failed()) await new Promise((r) => setTimeout(r, 50));
    report({ exported: { n, toast: toast(), progress: document.querySelector('#exProgress').textContent } });
  }
} catch (error) {
  report({ exported: { failure: String(error?.stack ?? error) } });
}`);

test('ten exports in a row leave the web process about the size it was after the first', { timeout: 600000 }, async (t) => {
  const home = testHome(t, 'sonavell-export-memory-');
  const run = launchProgram(home, [], probe(join(home, 'Mix.wav')));
  t.after(() => run.child.kill('SIGKILL'));
  const sizes = [];
  let web;
  for (let n = 1; n <= EXPORTS; n++) {
    const { exported } = await run.next('exported', 240000);
    assert.equal(exported.failure, undefined, exported.failure);
    assert.match(exported.toast, /^Exported .*Mix\.wav .* mastered from/, exported.progress);
    web ??= webProcessOf(run.child.pid);
    sizes.push(residentKiB(web));
  }
  // What an export leaves behind for the collector may take a moment to go.
  const limit = 1.1 * sizes[0];
  const settled = await waitFor(() => residentKiB(web) <= limit, 60000, 500);
  const mib = (kib) => (kib / 1024).toFixed(0);
  t.diagnostic(`after each export ${sizes.map(mib).join(', ')} MiB`);
  assert.ok(settled, `after each export ${sizes.map(mib).join(', ')} MiB; now ${mib(residentKiB(web))} MiB, over ${mib(limit)} MiB`);
});
