// Numbers, ids and keys of an opened project: every number lands within the range its control
// or the model allows, ids are unique, clips without their track are left out with a word, and
// keys such as "__proto__" reach nothing. A seeded fuzzer mutates a saved project thousands of
// times and checks all of that after every load.
import '../support/web-platform.js';
import { beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { installDomFakes } from '../support/dom-fakes.js';
import { SKIP_MISSING_SONGS, answering } from '../support/dialog-answers.js';
import { mutatedProjects, savedProject } from '../support/project-mutations.js';

const page = installDomFakes();
const { editor, state } = await import('../../../page/app/arrange/model.js');
const { RANGES } = await import('../../../page/app/arrange/ranges.js');
const { view } = await import('../../../page/app/ui/view.js');
const { ENV_PARAMS } = await import('../../../page/app/audio/automation.js');
const { fillHooks } = await import('../../../page/app/hooks.js');
const { loadProject } = await import('../../../page/app/project/load.js');
const { projectData } = await import('../../../page/app/project/document.js');
const { setDirty } = await import('../../../page/app/project/unsaved.js');

fillHooks({ setDirty });

const NOT_A_PROJECT = 'That file is not a Sonavell project';

beforeEach(() => {
  editor.sources.clear();
  page.shown.toast.length = 0;
});

// Resolves to the error a refused load ends with, or null.
const open = (document, name = 'Set') =>
  answering(page, SKIP_MISSING_SONGS, () => loadProject(document, name, null).then(() => null, (error) => error));

async function opened(change) {
  const document = savedProject();
  change(document);
  assert.equal(await open(JSON.parse(JSON.stringify(document))), null);
}

const trackNamed = (id) => state.tracks.find((t) => t.id === id);

describe('numbers out of range', () => {
  const cases = [
    ['master volume 1e6 with the limiter off', (d) => Object.assign(d.project.master, { volume: 1e6, limiter: false }), () => state.master.volume, 10 ** (6 / 20)],
    ['track volume 1e6', (d) => { d.project.tracks[0].volume = 1e6; }, () => trackNamed('t1').volume, 10 ** (12 / 20)],
    ['metronome volume 1e6', (d) => { d.view.metronomeVol = 1e6; }, () => editor.metronomeVol, 1],
    ['echo feedback 1.5', (d) => { d.project.tracks[0].fx.echo.feedback = 1.5; }, () => trackNamed('t1').fx.echo.feedback, 0.9],
    ['reverb size 3000 s', (d) => { d.project.tracks[0].fx.reverb.size = 3000; }, () => trackNamed('t1').fx.reverb.size, 8],
    ['reverb size -1 s', (d) => { d.project.tracks[0].fx.reverb.size = -1; }, () => trackNamed('t1').fx.reverb.size, 0.3],
    ['bass +9e15 dB', (d) => { d.project.tracks[1].fx.eq.bass = 9e15; }, () => trackNamed('t2').fx.eq.bass, 15],
    ['tempo 1e9', (d) => { d.project.bpm = 1e9; }, () => state.bpm, 300],
    ['tempo 1e-300', (d) => { d.project.bpm = 1e-300; }, () => state.bpm, 40],
    ['a tempo change at 1e9 BPM', (d) => { d.project.tempos[0].bpm = 1e9; }, () => state.tempos[0].bpm, 300],
    ['zoom 1e-300', (d) => { d.view.pxPerBeat = 1e-300; }, () => view.pxPerBeat, 0.02],
    ['zoom 1e300', (d) => { d.view.pxPerBeat = 1e300; }, () => view.pxPerBeat, 600],
    ['a volume line point of 1e6', (d) => { d.project.tracks[0].env.volume[1].v = 1e6; }, () => trackNamed('t1').env.volume[1].v, 1.5],
    ['a filter line point of -7', (d) => { d.project.tracks[0].env.filter[0].v = -7; }, () => trackNamed('t1').env.filter[0].v, -1],
    ['a clip gain point of 1e9', (d) => { d.project.clips[0].gainPts[1].v = 1e9; }, () => state.clips[0].gainPts[1].v, 10 ** (12 / 20)],
    ['a clip at beat 1e300', (d) => { d.project.clips[0].startBeat = 1e300; }, () => state.clips[0].startBeat, RANGES.clip.startBeat.max],
    ['a pitch of 7.4 semitones', (d) => { d.project.clips[1].pitch = 7.4; }, () => state.clips[1].pitch, 7],
    ['a track height of 1e6', (d) => { d.project.tracks[0].height = 1e6; }, () => trackNamed('t1').height, 360],
    ['a billion beats per bar', (d) => { d.project.beatsPerBar = 1e9; }, () => state.beatsPerBar, 32],
    ['a saved song tempo of 1e9', (d) => { d.sources[0].bpm = 1e9; }, () => editor.sources.get('a.wav').bpm, 400],
  ];
  for (const [label, change, read, expected] of cases) {
    test(`${label} opens as ${expected}`, async () => {
      await opened(change);
      assert.equal(read(), expected);
    });
  }

  test('a zoom of zero or less keeps the zoom there was', async () => {
    view.pxPerBeat = 30;
    await opened((d) => { d.view.pxPerBeat = -5; });
    assert.equal(view.pxPerBeat, 30);
  });

  test('a value in range opens as it was saved', async () => {
    await opened(() => {});
    assert.equal(trackNamed('t1').env.volume[1].v, 1.5);
    assert.equal(state.clips[1].pitch, 2);
    assert.equal(state.bpm, 120);
  });
});

describe('ids and keys', () => {
  test('a repeated id is renumbered past every id of the file, so both tracks keep their automation', async () => {
    await opened((d) => {
      d.project.tracks.push({ ...structuredClone(d.project.tracks[0]), name: 'again' });
      d.project.clips.push({ ...d.project.clips[0] });
    });
    assert.deepEqual(state.tracks.map((t) => t.id), ['t1', 't2', 't9']);
    assert.equal(state.tracks[2].name, 'again');
    assert.deepEqual(state.clips.map((c) => c.id), ['c3', 'c4', 'c5', 'c10']);
    assert.equal(state.clips[3].trackId, 't1', 'a clip stays on the first track of its id');
  });

  test('ids at the end of the exact numbers renumber into ids of their own, past which new ids count', async () => {
    const { newId } = await import('../../../page/app/arrange/ids.js');
    const near = `t${Number.MAX_SAFE_INTEGER - 2}`;
    await opened((d) => {
      const first = d.project.tracks[0];
      d.project.tracks = [0, 1, 2, 3].map((k) => ({ ...structuredClone(first), id: near, name: `copy ${k}` }));
      d.project.clips.forEach((c) => (c.trackId = near));
    });
    const ids = [...state.tracks.map((t) => t.id), ...state.clips.map((c) => c.id), newId('t'), newId('c')];
    assert.equal(new Set(ids).size, ids.length, `unique: ${ids.join(' ')}`);
    assert.equal(state.tracks[0].id, near, 'the first of them keeps its id');
    assert.deepEqual(state.tracks.map((t) => t.name), ['copy 0', 'copy 1', 'copy 2', 'copy 3']);
  });

  const names = [
    ['a shown line of "constructor"', (t) => (t.envShow = 'constructor'), (t) => t.envShow, null],
    ['a shown line of "toString"', (t) => (t.envShow = 'toString'), (t) => t.envShow, null],
    ['a shown line that is a number', (t) => (t.envShow = 3), (t) => t.envShow, null],
    ['a shown line of "pan"', (t) => (t.envShow = 'pan'), (t) => t.envShow, 'pan'],
    ['a vocal preset of "constructor"', (t) => (t.fx.vocal.preset = 'constructor'), (t) => t.fx.vocal.preset, 'off'],
    ['a vocal preset of "hasOwnProperty"', (t) => (t.fx.vocal.preset = 'hasOwnProperty'), (t) => t.fx.vocal.preset, 'off'],
    ['a vocal preset of "rnb"', (t) => (t.fx.vocal.preset = 'rnb'), (t) => t.fx.vocal.preset, 'rnb'],
  ];
  for (const [label, change, read, expected] of names) {
    test(`${label} opens as ${expected}`, async () => {
      await opened((d) => change(d.project.tracks[0]));
      assert.equal(read(trackNamed('t1')), expected);
    });
  }

  test('a track whose file names "constructor" for its line and its preset opens its automation menu, its FX button unlit', async () => {
    const { fxActive } = await import('../../../page/app/arrange/fx-record.js');
    const { envMenuItems } = await import('../../../page/app/mixer/automation-menu.js');
    await opened((d) => {
      const track = d.project.tracks[1];
      track.envShow = 'constructor';
      Object.assign(track.fx, { eq: { bass: 0, treble: 0 }, echo: { ...track.fx.echo, on: false },
        reverb: { ...track.fx.reverb, on: false }, vocal: { preset: 'constructor', amount: 1 } });
    });
    const track = trackNamed('t2');
    assert.equal(fxActive(track), false);
    assert.deepEqual(envMenuItems(track).filter((item) => item.checked).map((item) => item.label), []);
  });

  test('clips on tracks that do not exist are left out, and the message counts them', async () => {
    await opened((d) => { d.project.clips[0].trackId = 'gone'; });
    assert.deepEqual(state.clips.map((c) => c.id), ['c4', 'c5']);
    assert.deepEqual(page.shown.toast, ['Opened "Set" \u2014 2 clips are missing audio \u2014 1 clip on a missing track was left out']);
    await opened((d) => { d.project.clips.forEach((c) => (c.trackId = 'gone')); });
    assert.equal(page.shown.toast.at(-1), 'Opened "Set" \u2014 3 clips on missing tracks were left out');
  });

  test('an automation line named "__proto__" or after no parameter is ignored; "__proto__" keys reach no prototype', async () => {
    const text = JSON.stringify(savedProject())
      .replace('"env":{', '"env":{"__proto__":[{"beat":0,"v":9}],"constructor":[{"beat":0,"v":9}],')
      .replace('"fx":{', '"fx":{"__proto__":{"polluted":1},')
      .replace('"master":{', '"master":{"__proto__":{"limiter":false},');
    assert.equal(await open(JSON.parse(text)), null);
    const track = trackNamed('t1');
    assert.deepEqual(Object.keys(track.env), ['volume', 'filter']);
    assert.equal(Object.getPrototypeOf(track.env), Object.prototype);
    assert.equal(Object.getPrototypeOf(track.fx), Object.prototype);
    assert.equal(track.fx.polluted, undefined);
    assert.equal(Object.getPrototypeOf(state.master), Object.prototype);
    assert.equal(JSON.stringify(projectData()).includes('__proto__'), false, 'nor is one saved again');
  });
});

// Every number the table ranges that is there, within its range.
function assertRanged(record, ranges, where) {
  if (record === null || typeof record !== 'object') return;
  assert.equal(Object.getPrototypeOf(record), Object.prototype, `${where}: a plain record`);
  for (const [key, range] of Object.entries(ranges)) {
    if (!Object.hasOwn(record, key) || record[key] == null) continue;
    if (!('min' in range)) {
      assertRanged(record[key], range, `${where}.${key}`);
      continue;
    }
    const value = record[key];
    const ok = typeof value === 'number' && value >= range.min && value <= range.max && (!range.integer || Number.isInteger(value));
    assert.ok(ok, `${where}.${key} = ${value} is outside ${range.min}..${range.max}`);
  }
}

function assertLoadedInRange(label) {
  const R = RANGES;
  assertRanged(state, R.project, `${label}: project`);
  assertRanged(state.master, R.master, `${label}: master`);
  for (const track of state.tracks) {
    assertRanged(track, R.track, `${label}: track`);
    assertRanged(track.fx, R.fx, `${label}: fx`);
    for (const [param, points] of Object.entries(track.env ?? {})) {
      assert.ok(Object.hasOwn(ENV_PARAMS, param), `${label}: a line of ${param}`);
      for (const p of points) assertRanged(p, { ...R.automationPoint, v: R.automation[param] }, `${label}: ${param} point`);
    }
  }
  for (const clip of state.clips) {
    assertRanged(clip, R.clip, `${label}: clip`);
    for (const p of clip.gainPts ?? []) assertRanged(p, R.gainPoint, `${label}: gain point`);
    for (const p of clip.panPts ?? []) assertRanged(p, R.panPoint, `${label}: pan point`);
  }
  for (const [list, ranges] of [['tempos', R.tempoChange], ['markers', R.marker], ['regions', R.region]]) {
    for (const entry of state[list]) assertRanged(entry, ranges, `${label}: ${list}`);
  }
  const { loop, timeSelection, ...viewNumbers } = R.view;
  assertRanged({ pxPerBeat: view.pxPerBeat, playhead: editor.playhead, metronomeVol: editor.metronomeVol }, viewNumbers, `${label}: view`);
  assertRanged(editor.loop, loop, `${label}: loop`);
  assertRanged(editor.timeSelection, timeSelection, `${label}: time selection`);
  for (const src of editor.sources.values()) {
    const { size, lastModified, ...timing } = R.source;
    assertRanged({ ...src }, timing, `${label}: source`);
  }
  const ids = ['tracks', 'clips', 'tempos', 'markers', 'regions'].flatMap((list) => state[list].map((e) => e.id));
  assert.equal(new Set(ids).size, ids.length, `${label}: ids are unique`);
  const trackIds = new Set(state.tracks.map((t) => t.id));
  assert.ok(state.clips.every((c) => trackIds.has(c.trackId)), `${label}: every clip is on a track`);
}

test('3000 mutations of a saved project open within range, or are refused with the message', async () => {
  let refused = 0;
  const texts = mutatedProjects(20240611, 3000);
  for (const [i, text] of texts.entries()) {
    const label = `mutation ${i}`;
    const error = await open(JSON.parse(text));
    if (error) {
      assert.equal(error.message, NOT_A_PROJECT, `${label} threw`);
      refused++;
      continue;
    }
    assertLoadedInRange(label);
    JSON.stringify(projectData());
  }
  assert.ok(refused < texts.length / 10, `most mutations still open: ${refused} refused`);
});
