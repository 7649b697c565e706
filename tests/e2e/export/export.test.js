// The export dialog in Chromium: its form rules, and exports checked as real files decoded with
// ffmpeg and sox against renderMix of the same range.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openEditor, startPageSession } from '../support/browser.js';
import { pickedFile, pickerScript } from '../support/pickers.js';

let session;
let folder;
before(async () => {
  session = await startPageSession();
  folder = mkdtempSync(join(tmpdir(), 'sonavell-export-'));
});
after(async () => {
  await session.close();
  rmSync(folder, { recursive: true, force: true });
});

const RATE = 44100;

// Two tracks of sines at 120 BPM, 16 beats (8 s), with markers at beats 4 and 10; the second
// track pans and has an echo, so the render has a tail.
async function exportEditor({ withMissing = false, blockWorkers = false } = {}) {
  const pickers = pickerScript();
  const initScript = blockWorkers ? { content: `${pickers.content};window.Worker = undefined;` } : pickers;
  const editor = await openEditor(session, { initScript });
  const { page } = editor;
  await page.goto(session.url + 'index.html');
  await page.waitForFunction(() => document.title.endsWith('Sonavell') && document.readyState === 'complete');
  await page.evaluate(async (missing) => {
    const { state, editor: ed } = await import('./app/arrange/model.js');
    const { defaultFx } = await import('./app/arrange/fx-record.js');
    const { afterEdit } = await import('./app/arrange/edit.js');
    const tone = (hz, level, seconds) => {
      const buffer = new AudioBuffer({ numberOfChannels: 2, length: seconds * 44100, sampleRate: 44100 });
      for (let c = 0; c < 2; c++) {
        const data = buffer.getChannelData(c);
        for (let i = 0; i < data.length; i++) data[i] = level * Math.sin((2 * Math.PI * hz * i) / 44100) * (c ? 0.8 : 1);
      }
      return buffer;
    };
    const source = (id, buffer) => ({ id, name: id, path: id, folder: null, buffer, duration: buffer.duration, bpm: 120,
      beatmatch: false, firstBeat: 0, analyzed: true, stretches: new Map(), stretchPending: new Set() });
    ed.sources.set('low.wav', source('low.wav', tone(220, 0.4, 8)));
    ed.sources.set('high.wav', source('high.wav', tone(660, 0.3, 6)));
    const echo = { ...defaultFx(), echo: { on: true, time: 0.5, feedback: 0.3, mix: 0.3 } };
    Object.assign(state, { bpm: 120, beatsPerBar: 4, tempos: [], regions: [], master: { volume: 1, limiter: true },
      tracks: [{ id: 't1', name: 'Low', color: '#4fb3ff', height: 104, volume: 1, pan: 0, mute: false, solo: false, fx: defaultFx() },
        { id: 't2', name: 'High', color: '#ff8a4f', height: 104, volume: 0.8, pan: 0.3, mute: false, solo: false, fx: echo }],
      clips: [{ id: 'c1', trackId: 't1', sourceId: 'low.wav', startBeat: 0, offset: 0, length: 8, gain: 1, pitch: 0, reverse: false },
        { id: 'c2', trackId: 't2', sourceId: 'high.wav', startBeat: 4, offset: 0, length: 6, gain: 1, pitch: 0, reverse: false },
        ...(missing ? [{ id: 'c3', trackId: 't2', sourceId: 'gone.wav', startBeat: 2, offset: 0, length: 1, gain: 1 }] : [])],
      markers: [{ id: 'm1', beat: 4, name: 'Drop' }, { id: 'm2', beat: 10, name: 'Out/ro' }] });
    afterEdit();
    // The same render the export makes, as raw little-endian floats, interleaved.
    window.renderBase64 = async (rate, a, b) => {
      const { renderMix } = await import('./app/export/render-mix.js');
      const rendered = await renderMix(rate, a, b);
      const left = rendered.getChannelData(0);
      const right = rendered.getChannelData(1);
      const both = new Float32Array(left.length * 2);
      for (let i = 0; i < left.length; i++) { both[2 * i] = left[i]; both[2 * i + 1] = right[i]; }
      let text = '';
      const bytes = new Uint8Array(both.buffer);
      for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode(...bytes.subarray(i, i + 32768));
      return btoa(text);
    };
  }, withMissing);
  return editor;
}

async function rendered(page, rate, a = 0, b = 16) {
  const bytes = Buffer.from(await page.evaluate(([r, x, y]) => window.renderBase64(r, x, y), [rate, a, b]), 'base64');
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
}

// Runs the dialog with `choices` (select id -> value) and the boxes of `check` ticked, and
// answers the report.
async function runExport(page, choices, { fileName, check = [] } = {}) {
  await page.click('#btnExport');
  for (const [id, value] of Object.entries(choices)) await page.selectOption(`#${id}`, value);
  for (const box of check) await page.check(box);
  if (fileName !== undefined) await page.fill('#exName', fileName);
  await page.click('#exGo');
  await page.waitForFunction(() => document.querySelector('#exportDlg').hidden || document.querySelector('#exProgress').textContent.startsWith('Export failed'), null, { timeout: 60000 });
  return page.locator('#toast').textContent();
}

async function saveFile(page, name) {
  const path = join(folder, name);
  writeFileSync(path, await pickedFile(page, name));
  return path;
}

// Interleaved stereo floats of a file, decoded with ffmpeg (or sox for AIFF).
function decoded(path, tool = 'ffmpeg') {
  const raw = tool === 'sox'
    ? execFileSync('sox', [path, '-t', 'f32', '-e', 'floating-point', '-'], { maxBuffer: 1 << 28 })
    : execFileSync('ffmpeg', ['-v', 'error', '-i', path, '-f', 'f32le', '-acodec', 'pcm_f32le', '-'], { maxBuffer: 1 << 28 });
  return new Float32Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.byteLength));
}

const largestDifference = (a, b) => {
  let d = 0;
  for (let i = 0; i < a.length; i++) d = Math.max(d, Math.abs(a[i] - b[i]));
  return d;
};
const clamped = (x) => Math.max(-1, Math.min(1, x));

test('the form follows its rules and the remembered settings', async () => {
  const { page, context, errors } = await exportEditor();
  await page.evaluate(() => localStorage.setItem('corvessa:export', JSON.stringify({ format: 'aiff', bits: 32, master: 'loudest', split: 'markers' })));
  await page.click('#btnExport');
  const form = () => page.evaluate(() => {
    const v = (id) => document.getElementById(id).value;
    const hidden = (id) => document.getElementById(id).hidden;
    return { format: v('exFormat'), bits: v('exBits'), rate: v('exRate'), master: v('exMaster'), range: v('exRange'),
      loopDisabled: document.querySelector('#exRange option[value="loop"]').disabled, bitsRow: hidden('exBitsRow'),
      kbpsRow: hidden('exKbpsRow'), styleRow: hidden('exMasterStyleRow'), nameRow: hidden('exNameRow'),
      normalize: document.getElementById('exNormalize').disabled, info: document.getElementById('exInfo').textContent,
      bit32: document.querySelector('#exBits option[value="32"]').disabled };
  });
  assert.deepEqual(await form(), { format: 'aiff', bits: '24', rate: '44100', master: 'off', range: 'all', loopDisabled: false,
    bitsRow: false, kbpsRow: true, styleRow: true, nameRow: true, normalize: false, bit32: true,
    info: '0:09 long \u00b7 about 2.4 MB \u00b7 3 tracks (01 - Intro.aiff, \u2026) into a folder you choose' });
  await page.selectOption('#exRate', '96000');
  await page.selectOption('#exFormat', 'mp3');
  await page.selectOption('#exMaster', 'club');
  await page.selectOption('#exSplit', 'one');
  const mp3 = await form();
  assert.equal(mp3.rate, '44100', '96 kHz is not offered for MP3');
  assert.equal(await page.locator('#exRate option[value="96000"]').isDisabled(), true);
  assert.deepEqual([mp3.bitsRow, mp3.kbpsRow, mp3.styleRow, mp3.nameRow, mp3.normalize], [true, false, false, false, true]);
  assert.equal(await page.getAttribute('#exNormalizeLabel', 'title'), "Mastering sets the level \u2014 Normalize isn't needed");
  await page.click('#exCancel');
  assert.equal(await page.locator('#exportDlg').isHidden(), true);
  await page.evaluate(async () => {
    const { state } = await import('./app/arrange/model.js');
    state.clips = [];
  });
  await page.click('#btnExport');
  assert.equal(await page.locator('#exportDlg').isHidden(), true);
  assert.equal(await page.locator('#toast').textContent(), 'Nothing to export yet');
  assert.deepEqual(errors, []);
  await context.close();
});

test('WAV and AIFF files hold renderMix sample for sample: float exactly, 24-bit within quantization', async () => {
  const { page, context, errors } = await exportEditor();
  const render = await rendered(page, RATE);
  const tail = await page.evaluate(async () => (await import('./app/arrange/fx-record.js')).fxTail());
  assert.ok(tail > 0, 'the echo rings on');
  assert.equal(render.length / 2, Math.ceil((8 + tail) * RATE) + 1, 'the range, the effect tail and one frame');
  const float = await runExport(page, { exFormat: 'wav', exBits: '32' }, { fileName: 'mix.MP3' });
  assert.match(float, /^Exported mix\.wav \(\d+\.\d MB\)$/);
  assert.deepEqual(decoded(await saveFile(page, 'mix.wav')), render);

  await runExport(page, { exFormat: 'wav', exBits: '24' }, { fileName: 'mix24' });
  const wav24 = decoded(await saveFile(page, 'mix24.wav'));
  assert.ok(largestDifference(wav24, render.map(clamped)) <= 0.5 / 8388607 + 1e-7);
  await runExport(page, { exFormat: 'aiff', exBits: '24', exRate: '48000' }, { fileName: 'mix24' });
  const render48 = await rendered(page, 48000);
  const aiff = decoded(await saveFile(page, 'mix24.aiff'), 'sox');
  assert.equal(aiff.length, render48.length);
  assert.ok(largestDifference(aiff, render48.map(clamped)) <= 0.5 / 8388607 + 1e-7);
  assert.deepEqual(errors, []);
  await context.close();
});

test('MP3 is constant bit rate at the chosen rate and close to the render', async () => {
  const { page, context, errors } = await exportEditor();
  const report = await runExport(page, { exFormat: 'mp3', exKbps: '192', exRate: '48000' }, { fileName: 'mix' });
  assert.match(report, /^Exported mix\.mp3 \(0\.\d MB\)$/);
  const path = await saveFile(page, 'mix.mp3');
  const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-of', 'json', path], { encoding: 'utf8' })).streams[0];
  assert.equal(Number(probe.sample_rate), 48000);
  assert.equal(Number(probe.bit_rate), 192000);
  const frames = execFileSync('ffprobe', ['-v', 'error', '-show_frames', '-select_streams', 'a', '-show_entries', 'frame=pkt_size', '-of', 'csv=p=0', path], { encoding: 'utf8' })
    .trim().split('\n').map(Number);
  assert.ok(Math.max(...frames) - Math.min(...frames) <= 1, 'every frame the same size but for padding');
  const render = await rendered(page, 48000);
  const mp3 = decoded(path);
  // Left channel after the codec's delay, found as the lag of the smallest error.
  const errorAt = (lag, from, to) => {
    let e = 0;
    for (let i = from; i < to; i++) e += (mp3[2 * (i + lag)] - render[2 * i]) ** 2;
    return e;
  };
  let lag = 0;
  for (let candidate = 1; candidate < 3000; candidate++) if (errorAt(candidate, 5000, 9000) < errorAt(lag, 5000, 9000)) lag = candidate;
  let signal = 0;
  const end = render.length / 2 - 5000;
  for (let i = 5000; i < end; i++) signal += render[2 * i] ** 2;
  const snr = 10 * Math.log10(signal / errorAt(lag, 5000, end));
  assert.ok(snr > 20, `SNR ${snr.toFixed(1)} dB`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('with workers blocked the page encodes the same MP3 itself', async () => {
  const files = [];
  for (const blockWorkers of [false, true]) {
    const { page, context, errors } = await exportEditor({ blockWorkers });
    await runExport(page, { exFormat: 'mp3', exKbps: '128', exRate: '44100' }, { fileName: 'same' });
    files.push(await pickedFile(page, 'same.mp3'));
    const onPage = await page.evaluate(() => typeof window.Mp3Stream === 'function' && typeof window.lamejs === 'function');
    assert.equal(onPage, blockWorkers, blockWorkers ? 'the encoder was loaded into the page' : 'the page never loaded the encoder');
    assert.deepEqual(errors, []);
    await context.close();
  }
  assert.ok(files[0].length > 10000);
  assert.deepEqual(files[1], files[0]);
});

test('a mastered export reads at its target loudness with its true peak under the limit', async () => {
  const { page, context, errors } = await exportEditor();
  const report = await runExport(page, { exFormat: 'wav', exBits: '24', exMaster: 'loud', exMasterStyle: 'punchy' }, { fileName: 'loud' });
  assert.match(report, /^Exported loud\.wav \(\d\.\d MB\) \u2014 mastered from -\d+\.\d to -1[01]\.\d LUFS, peak -\d\.\d dBTP/);
  const path = await saveFile(page, 'loud.wav');
  const summary = execFileSync('sh', ['-c', `ffmpeg -hide_banner -nostats -i "${path}" -af ebur128=peak=true -f null - 2>&1 | tail -12`], { encoding: 'utf8' });
  const integrated = Number(/I:\s+(-?\d+\.\d) LUFS/.exec(summary)[1]);
  const peak = Number(/Peak:\s+(-?\d+\.\d) dBFS/.exec(summary)[1]);
  assert.ok(Math.abs(integrated - -11) <= 0.5, `integrated ${integrated}`);
  assert.ok(peak <= -1 + 0.1, `true peak ${peak}`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a split export holds the exact sample ranges, joins up, and Keep both renames existing files', async () => {
  const { page, context, errors } = await exportEditor();
  await page.evaluate(() => { window.pickedFiles['01 - Intro.wav'] = new Uint8Array([1]); window.pickedFiles['01 - Intro (1).wav'] = new Uint8Array([2]); });
  await page.click('#btnExport');
  await page.selectOption('#exFormat', 'wav');
  await page.selectOption('#exBits', '32');
  await page.selectOption('#exSplit', 'markers');
  await page.click('#exGo');
  await page.waitForFunction(() => !document.querySelector('#replaceDlg').hidden);
  assert.equal(await page.locator('#replaceTitle').textContent(), '\u201c01 - Intro.wav\u201d already exists');
  await page.click('#replaceKeep');
  await page.waitForFunction(() => document.querySelector('#exportDlg').hidden, null, { timeout: 60000 });
  assert.match(await page.locator('#toast').textContent(), /^Exported 3 tracks into "Picked" \(\d\.\d MB\)$/);
  const render = await rendered(page, RATE);
  const names = ['01 - Intro (2).wav', '02 - Drop.wav', '03 - Out-ro.wav'];
  const pieces = [];
  for (const name of names) pieces.push(decoded(await saveFile(page, name)));
  assert.deepEqual(pieces.map((p) => p.length / 2), [2 * RATE, 3 * RATE, render.length / 2 - 5 * RATE]);
  const joined = new Float32Array(render.length);
  let at = 0;
  for (const piece of pieces) { joined.set(piece, at); at += piece.length; }
  assert.deepEqual(joined, render);
  assert.deepEqual([...await pickedFile(page, '01 - Intro.wav')], [1], 'the existing file stays');
  assert.deepEqual(errors, []);
  await context.close();
});

// Its checks run on Playwright's clock, paused: many of them pass before the stretching ends.
test('renderMix waits until no stretch job is queued or running', async () => {
  const { page, context, errors } = await exportEditor();
  await page.clock.install();
  await page.clock.pauseAt(await page.evaluate(() => Date.now()));
  const step = async (change) => {
    await page.evaluate(change);
    await page.clock.runFor(10 * 200);
    return page.evaluate(() => window.rendered);
  };
  const whileRunning = await step(async () => {
    const { renderMix } = await import('./app/export/render-mix.js');
    window.stretch = await import('./app/library/stretch-queue.js');
    window.stretch.stretchWork.stretching = true;
    window.rendered = false;
    window.rendering = renderMix(8000, 0, 4).then(() => { window.rendered = true; });
  });
  const whileQueued = await step(() => {
    window.stretch.stretchWork.stretching = false;
    window.stretch.stretchQueue.push({ src: { id: 'x' }, key: 'queued' });
  });
  await step(() => { window.stretch.stretchQueue.length = 0; });
  await page.clock.resume();
  await page.evaluate(() => window.rendering);
  assert.deepEqual({ whileRunning, whileQueued, done: await page.evaluate(() => window.rendered) }, { whileRunning: false, whileQueued: false, done: true });
  assert.deepEqual(errors, []);
  await context.close();
});

test('a failed export removes its file and says why; clips without audio are reported', async () => {
  const { page, context, errors } = await exportEditor({ withMissing: true });
  await page.evaluate(() => { window.failWrites = 'The disk is full'; });
  await runExport(page, { exFormat: 'wav', exBits: '16' }, { fileName: 'broken' });
  assert.equal(await page.locator('#exProgress').textContent(), 'Export failed: The disk is full');
  assert.equal(await page.locator('#exportDlg').isHidden(), false);
  assert.equal(await page.locator('#exGo').isDisabled(), false);
  assert.deepEqual(await page.evaluate(() => window.removed), ['broken.wav']);
  assert.equal(await page.evaluate(() => 'broken.wav' in window.pickedFiles), false);
  await page.evaluate(() => { window.failWrites = null; });
  await page.click('#exGo');
  await page.waitForFunction(() => document.querySelector('#exportDlg').hidden, null, { timeout: 60000 });
  assert.match(await page.locator('#toast').textContent(), /^Exported broken\.wav \(\d\.\d MB\) \u2014 1 clip has no audio$/);
  assert.deepEqual(errors, []);
  await context.close();
});

// Presses Measure loudness with the dialog open and answers the result line once it is there.
async function measured(page) {
  await page.click('#exMeasure');
  await page.waitForFunction(() => !document.querySelector('#exMeasure').disabled && document.querySelector('#exMeasureOut').textContent !== 'Measuring\u2026');
  return page.locator('#exMeasureOut').textContent();
}

test('Measure loudness reports the render at 44.1 kHz, what mastering would do, clipping, silence and a failure', async () => {
  const { page, context, errors } = await exportEditor();
  // what the page's own meters make of the same render
  const expected = await page.evaluate(async () => {
    const { renderMix } = await import('./app/export/render-mix.js');
    const { DSP } = await import('./dsp.js');
    const mix = await renderMix(44100, 0, 16);
    const channels = [mix.getChannelData(0), mix.getChannelData(1)];
    return { lufs: DSP.measureLufs(channels, 44100), peak: 20 * Math.log10(DSP.truePeak(channels) + 1e-12) };
  });
  const now = `Mix now: ${expected.lufs.toFixed(1)} LUFS, peak ${expected.peak.toFixed(1)} dBTP`;
  await page.click('#btnExport');
  await page.selectOption('#exRate', '48000');
  assert.equal(await measured(page), now, 'measured at 44.1 kHz whatever rate is chosen');
  await page.selectOption('#exMaster', 'stream');
  const louder = -14 - expected.lufs;
  assert.equal(await measured(page), `${now} \u00b7 mastering will make it ${Math.abs(louder).toFixed(1)} dB ${louder > 0 ? 'louder' : 'quieter'}`);
  await page.evaluate(async (lufs) => {
    const { MASTER_TARGETS } = await import('./app/export/master.js');
    MASTER_TARGETS.stream.lufs = lufs + 0.1;
  }, expected.lufs);
  assert.equal(await measured(page), `${now} \u00b7 mastering will make it about the same loudness`);

  await page.evaluate(async () => {
    const { state } = await import('./app/arrange/model.js');
    Object.assign(state.master, { volume: 2, limiter: false });
    state.tracks[0].volume = 3;
  });
  assert.match(await measured(page), /^Mix now: -?\d+\.\d LUFS, peak \d+\.\d dBTP \(clipping\) \u00b7 /);
  await page.evaluate(async () => { for (const t of (await import('./app/arrange/model.js')).state.tracks) t.mute = true; });
  assert.equal(await measured(page), 'The mix is silent.');
  await page.evaluate(() => { window.OfflineAudioContext = function Broken() { throw new Error('no audio engine'); }; });
  assert.equal(await measured(page), "Couldn't measure: no audio engine");
  assert.equal(await page.locator('#exMeasure').isDisabled(), false);
  assert.deepEqual(errors, []);
  await context.close();
});

test('Normalize scales the mix so its loudest peak is at -0.3 dBFS; mastering leaves it alone', async () => {
  const { page, context, errors } = await exportEditor();
  const render = await rendered(page, RATE);
  let peak = 0;
  for (const v of render) peak = Math.max(peak, Math.abs(v));
  await runExport(page, { exFormat: 'wav', exBits: '32' }, { fileName: 'loudest', check: ['#exNormalize'] });
  const file = decoded(await saveFile(page, 'loudest.wav'));
  const gain = 10 ** (-0.3 / 20) / peak;
  assert.ok(largestDifference(file, render.map((v) => Math.fround(v * gain))) <= 1e-7, 'every sample scaled by one gain');
  let filePeak = 0;
  for (const v of file) filePeak = Math.max(filePeak, Math.abs(v));
  assert.ok(Math.abs(20 * Math.log10(filePeak) + 0.3) < 1e-4, `peak at ${20 * Math.log10(filePeak)} dBFS`);
  assert.equal(await page.locator('#exNormalize').isDisabled(), false);
  await page.click('#btnExport');
  await page.selectOption('#exMaster', 'stream');
  assert.equal(await page.locator('#exNormalize').isDisabled(), true, 'mastering sets the level itself');
  assert.equal(await page.getAttribute('#exNormalizeLabel', 'title'), "Mastering sets the level — Normalize isn't needed");
  await page.click('#exCancel');
  assert.deepEqual(errors, []);
  await context.close();
});
