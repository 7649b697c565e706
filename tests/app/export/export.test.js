// Exporting in the desktop program: a WAV through the native save dialog, and MP3s encoded with
// the LAME script found in the program's resource folder, replaced there by the user.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, linkSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { PROGRAM, launchProgram, testHome, pageModuleScript } from '../support/program.js';
import { answerFileDialog } from '../support/windows.js';

const BUILD = join(PROGRAM, '..');
const MARK = 'replaced-encoder';

// A program folder of its own: the executable, its web-process extension, and resources with a
// LAME script that wraps the real one and ends every file with a mark.
function programWithReplacedEncoder(home) {
  const folder = join(home, 'program');
  mkdirSync(join(folder, 'resources'), { recursive: true });
  linkSync(PROGRAM, join(folder, 'sonavell'));
  symlinkSync(join(BUILD, 'web-extensions'), join(folder, 'web-extensions'));
  for (const name of ['LICENSE.txt', 'THIRD-PARTY-NOTICES.txt']) copyFileSync(join(BUILD, 'resources', name), join(folder, 'resources', name));
  const wrapper = `
(function () {
  var Real = lamejs.Mp3Encoder;
  lamejs.Mp3Encoder = function (channels, rate, kbps) {
    var real = new Real(channels, rate, kbps);
    this.encodeBuffer = function (left, right) { return real.encodeBuffer(left, right); };
    this.flush = function () {
      var last = real.flush();
      var mark = Array.prototype.map.call(${JSON.stringify(MARK)}, function (c) { return c.charCodeAt(0); });
      var out = new Int8Array(last.length + mark.length);
      out.set(last);
      out.set(mark, last.length);
      return out;
    };
  };
})();`;
  writeFileSync(join(folder, 'resources', 'lame.min.js'), readFileSync(join(BUILD, 'resources', 'lame.min.js'), 'utf8') + wrapper);
  return join(folder, 'sonavell');
}

// Two seconds of a tone on one track; `exportWith` runs the dialog with form values.
const SETUP = `
// The editor has started once the start sequence has marked the project saved.
while (!document.title.endsWith(' \u2014 Sonavell')) await new Promise((r) => setTimeout(r, 50));
const { state, editor } = await import('/app/arrange/model.js');
const { defaultFx } = await import('/app/audio/fx-record.js');
const buffer = new AudioBuffer({ numberOfChannels: 2, length: 88200, sampleRate: 44100 });
for (let c = 0; c < 2; c++) { const d = buffer.getChannelData(c); for (let i = 0; i < d.length; i++) d[i] = 0.3 * Math.sin(i / 20); }
editor.sources.set('tone.wav', { id: 'tone.wav', name: 'tone.wav', path: 'tone.wav', folder: null, buffer, duration: 2, bpm: 120,
  beatmatch: false, firstBeat: 0, analyzed: true, stretches: new Map(), stretchPending: new Set() });
Object.assign(state, { bpm: 120, tracks: [{ id: 't1', name: 'Tone', color: '#4fb3ff', height: 104, volume: 1, pan: 0, fx: defaultFx() }],
  clips: [{ id: 'c1', trackId: 't1', sourceId: 'tone.wav', startBeat: 0, offset: 0, length: 2, gain: 1, pitch: 0, reverse: false }] });
const exportWith = async (values) => {
  document.querySelector('#btnExport').click();
  for (const [id, value] of Object.entries(values)) {
    const control = document.getElementById(id);
    control.value = value;
    control.dispatchEvent(new Event('change'));
  }
  document.querySelector('#toast').textContent = '';
  document.querySelector('#exGo').click();
  while (!document.querySelector('#toast').textContent.startsWith('Exported') && !document.querySelector('#exProgress').textContent.startsWith('Export failed')) {
    await new Promise((r) => setTimeout(r, 50));
  }
  return { toast: document.querySelector('#toast').textContent, progress: document.querySelector('#exProgress').textContent };
};`;

test('exports go through the native save dialog; MP3s use the replaced encoder in the worker and on the page', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-export-');
  const program = programWithReplacedEncoder(home);
  const run = launchProgram(home, [], pageModuleScript(`${SETUP}
try {
  report({ exporting: 'wav' });
  report({ wav: await exportWith({ exFormat: 'wav', exBits: '24', exName: 'Mix' }) });
  const RealWorker = window.Worker;
  window.Worker = undefined;
  const { lameScriptUrl } = await import('/app/export/mp3-encoding.js');
  report({ exporting: 'fallback', lame: (await lameScriptUrl()).slice(0, 5) });
  report({ fallback: await exportWith({ exFormat: 'mp3', exKbps: '128', exName: 'Page' }), pageEncoder: typeof window.lamejs });
  let workers = 0;
  window.Worker = class extends RealWorker {
    constructor(...args) {
      super(...args);
      workers += 1;
    }
  };
  report({ exporting: 'mp3' });
  report({ mp3: await exportWith({ exFormat: 'mp3', exKbps: '128', exName: 'Mix' }), workers });
} catch (error) {
  report({ failure: String(error?.stack ?? error) });
}`), {}, program);
  t.after(() => run.child.kill('SIGKILL'));

  await run.next('exporting');
  // Each save dialog is passed over by the next search, in case it is still on screen.
  let dialog = answerFileDialog('Save', join(home, 'Mix.wav'), { field: 'name' });
  const { wav } = await run.next('wav');
  assert.match(wav.toast, /^Exported Mix\.wav \(0\.\d MB\)$/);
  const stream = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-of', 'json', join(home, 'Mix.wav')], { encoding: 'utf8' })).streams[0];
  assert.deepEqual([stream.codec_name, Number(stream.sample_rate), stream.channels, Number(stream.duration_ts)], ['pcm_s24le', 44100, 2, 88201]);

  assert.equal((await run.next('exporting')).lame, 'blob:', "the resource folder's script, as a blob address");
  dialog = answerFileDialog('Save', join(home, 'Page.mp3'), { field: 'name', except: dialog });
  const page = await run.next('fallback');
  assert.match(page.fallback.toast, /^Exported Page\.mp3/);
  assert.equal(page.pageEncoder, 'function', 'without workers the page loaded the encoder itself');
  assert.equal(readFileSync(join(home, 'Page.mp3')).subarray(-MARK.length).toString(), MARK);

  await run.next('exporting');
  answerFileDialog('Save', join(home, 'Mix.mp3'), { field: 'name', except: dialog });
  const worker = await run.next('mp3');
  assert.match(worker.mp3.toast, /^Exported Mix\.mp3/);
  assert.equal(worker.workers, 1, 'encoded in the worker');
  assert.equal(readFileSync(join(home, 'Mix.mp3')).subarray(-MARK.length).toString(), MARK);
  for (const name of ['Page.mp3', 'Mix.mp3']) {
    const decoded = execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-of', 'json', join(home, name)], { encoding: 'utf8' });
    assert.equal(Number(JSON.parse(decoded).streams[0].bit_rate), 128000, name);
  }
});
