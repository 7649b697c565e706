// MP3 exports in Chromium (the page's LAME script, in its worker or on the page), decoded with
// ffmpeg: a file that starts on time and runs exactly as long as the mix, and mastered files
// that stay under their true-peak ceiling after decoding, as their reports say.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openEditor, startPageSession } from '../support/browser.js';
import { pickedFile, pickerScript } from '../support/pickers.js';
import { setUpLoudSong } from '../support/loud-song.js';
import { assertOnTime, decodedStereo, playedFigures, reportedFigures } from '../support/mp3-checks.js';

let session;
let folder;
before(async () => {
  session = await startPageSession();
  folder = mkdtempSync(join(tmpdir(), 'sonavell-mp3-'));
});
after(async () => {
  await session.close();
  rmSync(folder, { recursive: true, force: true });
});

// Ten seconds of a loud song (plucked chords, a kick, noise) on one track at 120 BPM, starting
// after 0.25 s of silence, with an echo so that the mix has a tail.
async function songEditor({ blockWorkers = false } = {}) {
  const pickers = pickerScript();
  const editor = await openEditor(session, { initScript: blockWorkers ? { content: `${pickers.content};window.Worker = undefined;` } : pickers });
  const { page } = editor;
  await page.goto(session.url + 'index.html');
  await page.waitForFunction(() => document.title.endsWith('Sonavell') && document.readyState === 'complete');
  await page.evaluate(setUpLoudSong, { rate: 48000, seconds: 10, onsetSeconds: 0.25, seed: 5, chord: [220, 277.18, 329.63],
    fx: { echo: { on: true, time: 0.5, feedback: 0.3, mix: 0.2 } } });
  return editor;
}

// Runs the dialog with `choices` (select id -> value) and the file name, and answers the report.
async function exported(page, choices, fileName) {
  await page.click('#btnExport');
  for (const [id, value] of Object.entries(choices)) await page.selectOption(`#${id}`, value);
  await page.fill('#exName', fileName);
  await page.click('#exGo');
  await page.waitForFunction(() => document.querySelector('#exportDlg').hidden || document.querySelector('#exProgress').textContent.startsWith('Export failed'), null, { timeout: 120000 });
  assert.equal(await page.locator('#exProgress').textContent().then((t) => t.startsWith('Export failed') ? t : ''), '');
  const path = join(folder, fileName);
  writeFileSync(path, await pickedFile(page, fileName));
  return { report: await page.locator('#toast').textContent(), path };
}

for (const blockWorkers of [false, true]) {
  test(`an MP3 decodes to exactly the WAV of the same export, on time${blockWorkers ? ', encoded on the page' : ''}`, async () => {
    const { page, context, errors } = await songEditor({ blockWorkers });
    const wav = decodedStereo((await exported(page, { exFormat: 'wav', exBits: '32', exRate: '48000' }, 'mix.wav')).path);
    const mp3 = decodedStereo((await exported(page, { exFormat: 'mp3', exKbps: '320', exRate: '48000' }, 'mix.mp3')).path);
    assertOnTime(mp3, wav, 12000);
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('mastered MP3s stay under their true-peak ceiling after decoding, at every bit rate, as their reports say', async () => {
  const { page, context, errors } = await songEditor();
  for (const [master, ceiling] of [['club', -0.5], ['stream', -1]]) {
    for (const kbps of ['128', '192', '320']) {
      const what = `${master} at ${kbps} kbps`;
      const { report, path } = await exported(page, { exFormat: 'mp3', exKbps: kbps, exRate: '44100', exMaster: master, exMasterStyle: 'punchy' }, `${master}-${kbps}.mp3`);
      const played = playedFigures(path);
      const said = reportedFigures(report);
      assert.ok(played.truePeakDb <= ceiling, `${what}: true peak ${played.truePeakDb} dBTP after decoding`);
      assert.ok(Math.abs(said.truePeakDb - played.truePeakDb) <= 0.1, `${what}: the report's peak ${said.truePeakDb}, decoded ${played.truePeakDb}`);
      assert.ok(Math.abs(said.lufs - played.lufs) <= 0.1, `${what}: the report's loudness ${said.lufs}, decoded ${played.lufs}`);
    }
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('a mastered MP3 split at the markers cuts every track to its range, each under the ceiling', async () => {
  const { page, context, errors } = await songEditor();
  // at 120 BPM: beats 4 and 12 are 2 s and 6 s
  await page.evaluate(async () => {
    const { state } = await import('./app/arrange/model.js');
    state.markers = [{ id: 'm1', beat: 0, name: 'One' }, { id: 'm2', beat: 4, name: 'Two' }, { id: 'm3', beat: 12, name: 'Three' }];
  });
  await page.click('#btnExport');
  for (const [id, value] of Object.entries({ exFormat: 'mp3', exKbps: '128', exRate: '48000', exMaster: 'club', exMasterStyle: 'clean', exSplit: 'markers' })) {
    await page.selectOption(`#${id}`, value);
  }
  await page.click('#exGo');
  await page.waitForFunction(() => document.querySelector('#exportDlg').hidden || document.querySelector('#exProgress').textContent.startsWith('Export failed'), null, { timeout: 120000 });
  const report = await page.locator('#toast').textContent();
  assert.match(report, /^Exported 3 tracks into "Picked" \(\d\.\d MB\) \u2014 mastered from/);
  const lengths = [];
  const peaks = [];
  for (const name of ['01 - One.mp3', '02 - Two.mp3', '03 - Three.mp3']) {
    const path = join(folder, name);
    writeFileSync(path, await pickedFile(page, name));
    lengths.push(decodedStereo(path).frames);
    peaks.push(playedFigures(path).truePeakDb);
  }
  const tail = await page.evaluate(async () => (await import('./app/arrange/fx-record.js')).fxTail());
  assert.deepEqual(lengths, [2 * 48000, 4 * 48000, Math.ceil((4 + tail) * 48000) + 1]);
  assert.ok(Math.max(...peaks) <= -0.5, `true peaks ${peaks}`);
  assert.ok(Math.abs(reportedFigures(report).truePeakDb - Math.max(...peaks)) <= 0.1, `the report gives the highest: ${report}`);
  assert.deepEqual(errors, []);
  await context.close();
});
