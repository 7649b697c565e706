// Exporting in the desktop program, three times in one session: a WAV through the native save
// dialog, then MP3s that the host encodes: one that decodes with ffmpeg to exactly the WAV's
// samples, on time, and a mastered one that stays under its true-peak ceiling after decoding, as
// its report says.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { launchProgram, testHome, pageModuleScript } from '../support/program.js';
import { answerFileDialog } from '../support/windows.js';
import { setUpLoudSong } from '../../e2e/support/loud-song.js';
import { assertOnTime, decodedStereo, playedFigures, reportedFigures } from '../../e2e/support/mp3-checks.js';

// Six seconds of a loud song (plucked chords, a kick, noise) from 0.25 s on one track;
// `exportWith` runs the dialog with form values, saving to `path` when given (else the native
// dialog asks).
const SETUP = `
// The editor has started once the start sequence has marked the project saved.
while (!document.title.endsWith(' \u2014 Sonavell')) await new Promise((r) => setTimeout(r, 50));
const { desktop } = await import('/desktop.js');
const setUpLoudSong = ${setUpLoudSong};
await setUpLoudSong({ rate: 44100, seconds: 6, onsetSeconds: 0.25, seed: 9, chord: [196, 246.94, 293.66] });
const nativeDialog = desktop.pickSavePath;
const exportWith = async (values, path) => {
  desktop.pickSavePath = path ? async () => path : nativeDialog;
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

test('a WAV through the native save dialog, then MP3s the host encodes, on time and under their ceiling', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-export-');
  const at = (name) => join(home, name);
  const run = launchProgram(home, [], pageModuleScript(`${SETUP}
try {
  report({ exporting: 'wav' });
  report({ wav: await exportWith({ exFormat: 'wav', exBits: '32', exName: 'Mix' }) });
  report({ mp3: await exportWith({ exFormat: 'mp3', exKbps: '320', exRate: '44100', exName: 'Mix' }, ${JSON.stringify(at('Mix.mp3'))}) });
  report({ club: await exportWith({ exFormat: 'mp3', exKbps: '128', exMaster: 'club', exMasterStyle: 'punchy', exName: 'Club' },
    ${JSON.stringify(at('Club.mp3'))}) });
} catch (error) {
  report({ failure: String(error?.stack ?? error) });
}`));
  t.after(() => run.child.kill('SIGKILL'));

  await run.next('exporting');
  answerFileDialog('Save', at('Mix.wav'), { field: 'name' });
  const { wav } = await run.next('wav');
  assert.match(wav.toast, /^Exported Mix\.wav \(\d\.\d MB\)$/);
  const stream = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-of', 'json', at('Mix.wav')], { encoding: 'utf8' })).streams[0];
  assert.deepEqual([stream.codec_name, Number(stream.sample_rate), stream.channels], ['pcm_f32le', 44100, 2]);

  const { mp3 } = await run.next('mp3');
  assert.match(mp3.toast, /^Exported Mix\.mp3 \(0\.\d MB\)$/, mp3.progress);
  const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-of', 'json', at('Mix.mp3')], { encoding: 'utf8' })).streams[0];
  assert.deepEqual([Number(probe.sample_rate), Number(probe.bit_rate)], [44100, 320000]);
  const reference = decodedStereo(at('Mix.wav'));
  const decoded = decodedStereo(at('Mix.mp3'));
  assertOnTime(decoded, reference, 11025);

  const { club } = await run.next('club');
  const played = playedFigures(at('Club.mp3'));
  assert.ok(played.truePeakDb <= -0.5, `true peak ${played.truePeakDb} dBTP after decoding: ${club.toast}`);
  const said = reportedFigures(club.toast);
  assert.ok(Math.abs(said.truePeakDb - played.truePeakDb) <= 0.1 && Math.abs(said.lufs - played.lufs) <= 0.1,
    `the report ${club.toast} against ${JSON.stringify(played)}`);
  assert.deepEqual(readdirSync(home).filter((name) => name.startsWith('corvessa-')), [], 'no file left beside the targets');
});
