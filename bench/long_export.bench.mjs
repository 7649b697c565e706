// A long export in the program (WebKitGTK under Xvfb), through the export dialog as a user runs
// it (the save dialog's answer given in the page), mastered to "Streaming" with the "Warm" sound
// (or another target and sound), as a 16-bit WAV and then as a 320 kbps MP3 (or another bit
// rate). Four arrangements:
//   hour: 8 tracks for 60 minutes at 44.1 kHz, each with its effects: three with reverbs (two of
//     one size, shared by the render), two with echoes, one with the "pop" vocal preset, one with
//     the DJ filter on an automation line, one with bass and treble; clips of 2 minutes from 8
//     generated songs (chords, a kick, noise), back to back.
//   bright: the hour with the noise in its songs 7.5 times as loud, whose MP3s at 128 kbps the
//     encoder takes over the "Club" ceiling, so that they are limited again and encoded again.
//   three: the same tracks for 3 minutes (clips of 90 s), for exports one after another
//     ("mp3x10": ten MP3s).
//   set: a two-hour DJ set at 48 kHz, 30 songs of 4 minutes one after another on two tracks
//     (6 generated songs played five times each), with a reverb on one track.
// Figures per export: wall time from the click on Export to the toast and its multiple of real
// time (for an MP3 with its encoding passes and each one's true peak: a file over its ceiling has
// the mix limited again at a lower one and encoded again); peak memory above the idle program (the project loaded and idle) as the sum,
// over the program and its web processes, of each one's peak resident size during the export
// (peaks reset through /proc/PID/clear_refs before it; a sum of peaks bounds what they held at
// once); and the exported file's size. Several exports in a row also give the web processes'
// resident size 5 s after each one, against that after the first.
//   ./scripts/build && ./scripts/with-display node bench/long_export.bench.mjs [hour|bright|three|set] [wav,mp3|mp3x10]
//     [KBPS] [TARGET] [SOUND]
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchProgram, pageModuleScript } from '../tests/app/support/program.js';
import { childProcesses, commandName, peakResidentKiB, residentKiB } from '../tests/app/support/processes.js';

const WHICH = process.argv[2] ?? 'hour';
// "mp3x10": ten MP3 exports one after another
const FORMATS = (process.argv[3] ?? 'wav,mp3').split(',').flatMap((entry) => {
  const [format, times = 1] = entry.split('x');
  return Array.from({ length: Number(times) }, () => format);
});
// the MP3's bit rate and the mastering target
const KBPS = process.argv[4] ?? '320';
const MASTER = process.argv[5] ?? 'stream';
const STYLE = process.argv[6] ?? 'warm';
const SETUPS = {
  hour: { minutes: 60, rate: 44100, songs: 8, songSeconds: 120, layout: 'tracks', noise: 0.04 },
  bright: { minutes: 60, rate: 44100, songs: 8, songSeconds: 120, layout: 'tracks', noise: 0.3 },
  three: { minutes: 3, rate: 44100, songs: 8, songSeconds: 90, layout: 'tracks', noise: 0.04 },
  set: { minutes: 120, rate: 48000, songs: 6, songSeconds: 240, layout: 'set', noise: 0.04 },
};
const setup = SETUPS[WHICH];

// In the page: the arrangement, then one export per format, each once the bench says go.
const probe = (home) => pageModuleScript(`
try {
  const setup = ${JSON.stringify(setup)};
  while (!document.title.endsWith(' \\u2014 Sonavell')) await new Promise((r) => setTimeout(r, 50));
  const { state, editor } = await import('/app/arrange/model.js');
  const { defaultFx } = await import('/app/arrange/fx-record.js');
  const { desktop } = await import('/desktop.js');
  const rate = setup.rate;
  const song = (k) => {
    const buffer = new AudioBuffer({ numberOfChannels: 2, length: setup.songSeconds * rate, sampleRate: rate });
    const chord = [[220, 277.18, 329.63], [196, 246.94, 293.66], [174.61, 220, 261.63], [164.81, 207.65, 246.94]][k % 4];
    let seed = 11 + k;
    for (let c = 0; c < 2; c++) {
      const data = buffer.getChannelData(c);
      let noise = 0;
      for (let i = 0; i < data.length; i++) {
        const t = i / rate;
        const beat = t % 0.5;
        const pluck = Math.exp(-3 * beat);
        let v = 0;
        for (const f of chord) v += 0.12 * pluck * Math.sin(2 * Math.PI * f * (1 + 0.002 * c + 0.01 * k) * t);
        v += 0.3 * Math.exp(-25 * beat) * Math.sin(2 * Math.PI * (50 + 80 * Math.exp(-30 * beat)) * beat);
        seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
        noise += 0.3 * (seed / 2 ** 32 * 2 - 1 - noise);
        data[i] = v + setup.noise * noise;
      }
    }
    const id = 'song' + k + '.wav';
    editor.sources.set(id, { id, name: id, path: id, folder: null, buffer, duration: setup.songSeconds, bpm: 120, beatmatch: false,
      firstBeat: 0, analyzed: true, stretches: new Map(), stretchPending: new Set() });
    return id;
  };
  const songs = Array.from({ length: setup.songs }, (_, k) => song(k));
  const fx = (fields) => ({ ...defaultFx(), ...fields });
  const track = (i, fields) => ({ id: 't' + i, name: 'Track ' + (i + 1), color: '#4fb3ff', height: 104, volume: 0.8, pan: ((i % 5) - 2) / 4,
    mute: false, solo: false, fx: defaultFx(), ...fields });
  const beatsPerSong = setup.songSeconds * 2;
  const clip = (id, trackId, sourceId, startBeat) => ({ id, trackId, sourceId, startBeat, offset: 0, length: setup.songSeconds, gain: 1, pitch: 0, reverse: false });
  if (setup.layout === 'tracks') {
    const echo = { on: true, time: 0.75, feedback: 0.35, mix: 0.3 };
    state.tracks = [
      track(0, { fx: fx({ reverb: { on: true, size: 2, mix: 0.3 } }) }),
      track(1, { fx: fx({ reverb: { on: true, size: 2, mix: 0.25 } }) }),
      track(2, { fx: fx({ reverb: { on: true, size: 3, mix: 0.3 } }) }),
      track(3, { fx: fx({ echo }) }),
      track(4, { fx: fx({ echo: { ...echo, time: 0.5 } }) }),
      track(5, { fx: fx({ vocal: { preset: 'pop', amount: 0.7 } }) }),
      track(6, { fx: fx({ filter: 0.2 }), env: { filter: Array.from({ length: 60 }, (_, k) => ({ beat: k * 120, v: k % 2 ? 0.4 : -0.3 })) } }),
      track(7, { fx: fx({ eq: { bass: 3, treble: -2 } }) }),
    ];
    const perTrack = (setup.minutes * 60) / setup.songSeconds;
    state.clips = state.tracks.flatMap((t, i) => Array.from({ length: perTrack }, (_, k) =>
      clip('c' + i + '_' + k, t.id, songs[(i + k) % songs.length], k * beatsPerSong)));
  } else {
    state.tracks = [track(0, {}), track(1, { fx: fx({ reverb: { on: true, size: 2, mix: 0.2 } }) })];
    const count = (setup.minutes * 60) / setup.songSeconds;
    state.clips = Array.from({ length: count }, (_, k) => clip('c' + k, state.tracks[k % 2].id, songs[k % songs.length], k * beatsPerSong));
  }
  Object.assign(state, { bpm: 120, tempos: [], markers: [], master: { volume: 1, limiter: true } });
  // every MP3 encoded by the host starts with its piece at frame 0: one encoding pass each
  let encodes = 0;
  let peaks = [];
  const encodeMp3 = desktop.encodeMp3;
  desktop.encodeMp3 = async (path, bytes, headers) => {
    if (headers.frame === '0') encodes++;
    const answer = await encodeMp3(path, bytes, headers);
    if (headers.last) peaks.push(answer.truePeakDb.toFixed(2));
    return answer;
  };
  const go = ${JSON.stringify(join(home, 'go'))};
  const extras = { wav: { exBits: '16' }, mp3: { exKbps: ${JSON.stringify(KBPS)} } };
  for (const [n, format] of ${JSON.stringify(FORMATS)}.entries()) {
    const extra = extras[format];
    report({ ready: format });
    while (!(await desktop.fileInfo(go + '-' + n))) await new Promise((r) => setTimeout(r, 100));
    const path = ${JSON.stringify(join(home, 'Mix'))} + '.' + format;
    desktop.pickSavePath = async () => path;
    document.querySelector('#btnExport').click();
    const values = { exFormat: format, exRate: String(rate), exMaster: ${JSON.stringify(MASTER)}, exMasterStyle: ${JSON.stringify(STYLE)}, exRange: 'all', exSplit: 'one', ...extra };
    for (const [id, value] of Object.entries(values)) {
      const control = document.getElementById(id);
      control.value = value;
      control.dispatchEvent(new Event('change'));
    }
    document.querySelector('#toast').textContent = '';
    encodes = 0;
    peaks = [];
    // when each step of the export began, by its progress text (without pass numbers and percents)
    const phases = [];
    const progressLine = document.querySelector('#exProgress');
    const observer = new MutationObserver(() => {
      const step = progressLine.textContent.replace(/ [0-9]+%$|(pass) [0-9]+|\u2026/g, '$1').trim();
      if (step && step !== phases.at(-1)?.[0]) phases.push([step, (performance.now() - started) / 1000]);
    });
    observer.observe(progressLine, { childList: true, characterData: true, subtree: true });
    const started = performance.now();
    document.querySelector('#exGo').click();
    const toast = () => document.querySelector('#toast').textContent;
    const failed = () => document.querySelector('#exProgress').textContent.startsWith('Export failed');
    while (!toast().startsWith('Exported') && !failed()) await new Promise((r) => setTimeout(r, 100));
    observer.disconnect();
    report({ exported: { format, path, seconds: (performance.now() - started) / 1000, encodes, peaks, phases, toast: toast(), progress: document.querySelector('#exProgress').textContent } });
  }
} catch (error) {
  report({ ready: null, failure: String(error?.stack ?? error) });
}`);

const home = mkdtempSync(join(tmpdir(), 'sonavell-long-export-'));
const run = launchProgram(home, [], probe(home));
const processes = () => [run.child.pid, ...childProcesses(run.child.pid)];
const sumKiB = (read) => processes().reduce((sum, pid) => sum + read(pid), 0);
const mib = (kib) => (kib / 1024).toFixed(0);
try {
  console.log(`${WHICH}: ${setup.minutes} minutes at ${setup.rate} Hz, mastered to ${MASTER} (${STYLE}), MP3s at ${KBPS} kbps`);
  const webKiB = () => processes().slice(1).reduce((sum, pid) => sum + residentKiB(pid), 0);
  const settledWeb = [];
  for (const [n, format] of FORMATS.entries()) {
    const ready = await run.next('ready', 600000);
    if (!ready.ready) throw new Error(ready.failure);
    // idle: wait for the page to settle after the set-up or the last export
    await new Promise((r) => setTimeout(r, 5000));
    const idle = sumKiB(residentKiB);
    for (const pid of processes()) writeFileSync(`/proc/${pid}/clear_refs`, '5');
    if (n) settledWeb.push(webKiB());
    writeFileSync(join(home, 'go-' + n), '');
    // the web processes' resident size every 15 s, to see where the peak falls
    const profile = [];
    const sampler = setInterval(() => {
      profile.push(mib(processes().slice(1).reduce((sum, pid) => sum + residentKiB(pid), 0)));
    }, 15000);
    const { exported } = await run.next('exported', 3 * 3600 * 1000).finally(() => clearInterval(sampler));
    const peak = sumKiB(peakResidentKiB);
    const each = processes().map((pid) => `${commandName(pid)} ${mib(peakResidentKiB(pid))}`).join(', ');
    const size = existsSync(exported.path) ? statSync(exported.path).size : 0;
    const speed = (setup.minutes * 60) / exported.seconds;
    const passes = format === 'mp3' ? `, ${exported.encodes} encoding pass${exported.encodes === 1 ? '' : 'es'} (true peaks ${exported.peaks.join(', ')} dBTP)` : '';
    console.log(`${format}: ${exported.seconds.toFixed(1)} s (${speed.toFixed(1)}x real time${passes}); idle ${mib(idle)} MiB, ` +
      `peak ${mib(peak)} MiB, ${mib(peak - idle)} MiB above idle; file ${(size / 2 ** 20).toFixed(0)} MiB; ${exported.toast || exported.progress}`);
    const steps = exported.phases.map(([step, at], i) => `${step} ${((exported.phases[i + 1]?.[1] ?? exported.seconds) - at).toFixed(1)} s`);
    console.log(`  steps: ${steps.join(', ')}`);
    console.log(`  peaks: ${each} MiB; web processes every 15 s: ${profile.join(' ')} MiB`);
  }
  if (FORMATS.length > 1) {
    await new Promise((r) => setTimeout(r, 5000));
    settledWeb.push(webKiB());
    // and how far it falls over the next minute
    const later = [];
    for (let s = 0; s < 12; s++) {
      await new Promise((r) => setTimeout(r, 5000));
      later.push(webKiB());
    }
    console.log(`web processes every 5 s over the minute after the last: ${later.map(mib).join(' ')} MiB`);
    const growth = (kib) => `${(((kib - settledWeb[0]) / settledWeb[0]) * 100).toFixed(1)} %`;
    console.log(`web processes 5 s after each export: ${settledWeb.map(mib).join(' ')} MiB; after the last ${growth(settledWeb.at(-1))}, ` +
      `at most ${growth(Math.max(...settledWeb))} over the first`);
  }
} finally {
  run.child.kill('SIGKILL');
  rmSync(home, { recursive: true, force: true });
}
