// A small arrangement for the editing commands: four tracks, an unmatched song, a beat-matched
// one and a beat-mapped one, at 120 BPM (an unmatched second lasts two beats). The arrangement's
// calls into the page are recorded instead of made; messages, from whichever floor, are read off
// the message strip of a page of element records.
import assert from 'node:assert/strict';
import { after } from 'node:test';
import { fillHooks } from '../../../page/app/hooks.js';
import { editor, state } from '../../../page/app/arrange/model.js';
import { clearHistory, redo, undo, undoStack } from '../../../page/app/arrange/undo.js';
import { defaultFx } from '../../../page/app/arrange/fx-record.js';
import { ui } from '../../../page/app/ui/ui.js';
import { installDomFakes } from './dom-fakes.js';

export const page = installDomFakes();
export const messages = page.shown.toast;
export const calls = [];
const record = (name) => (...args) => calls.push([name, ...args]);
// The message strip's timer would keep the test process alive after the last test.
after(() => clearTimeout(ui.toastTimer));

fillHooks({
  toast: (msg) => {
    page.element('#toast').textContent = msg;
  },
  setDirty: (flag) => { editor.unsaved = flag; },
  requestStretch: (src) => calls.push(['requestStretch', src.id]),
  requestAllStretches: record('requestAllStretches'),
  seek: record('seek'),
  editFlag: (kind, rec) => calls.push(['editFlag', kind, rec?.id ?? null]),
  revealBeat: record('revealBeat'),
});

export const track = (id, name = id) => ({ id, name, color: '#4fb3ff', volume: 1, pan: 0, mute: false, solo: false, fx: defaultFx() });
export const clip = (id, trackId, startBeat, length, fields = {}) => ({ id, trackId, sourceId: 'a.wav', startBeat, offset: 0, length, gain: 1, ...fields });

export const SOURCES = {
  unmatched: { id: 'a.wav', name: 'Alpha.wav', bpm: 100, beatmatch: false, firstBeat: 0, duration: 60 },
  matched: { id: 'b.wav', name: 'Bravo.mp3', bpm: 120, beatmatch: true, firstBeat: 0.5, duration: 60 },
  // 120 BPM on its own beats; beat 2 is at 0.2 s, so the file starts 1.6 beats in.
  mapped: { id: 'c.wav', name: 'Charlie.wav', bpm: 120, beatmatch: true, firstBeat: 0, duration: 60,
    beatMap: [{ t: 0, beat: 1.6 }, { t: 0.2, beat: 2 }, { t: 30.2, beat: 62 }] },
};

export function freshArrangement({ tracks = ['t1', 't2', 't3', 't4'], clips = [] } = {}) {
  Object.assign(state, { bpm: 120, beatsPerBar: 4, tracks: tracks.map((id) => track(id)), clips, tempos: [], markers: [], regions: [], master: { volume: 1, limiter: true } });
  Object.assign(editor, { playhead: 0, playing: false, focusTrackId: null, clipboard: null, copiedAttrs: null, snapMode: 'beat', uid: 100, unsaved: false });
  Object.assign(editor.timeSelection, { anchor: null, start: 0, end: 0 });
  editor.sources.clear();
  for (const src of Object.values(SOURCES)) editor.sources.set(src.id, structuredClone(src));
  editor.selection.clear();
  editor.trackSel.clear();
  clearHistory();
  messages.length = 0;
  calls.length = 0;
}

export const select = (...ids) => {
  editor.selection.clear();
  for (const id of ids) editor.selection.add(id);
};

export const arrangement = () => JSON.parse(JSON.stringify({ bpm: state.bpm, tracks: state.tracks, clips: state.clips, tempos: state.tempos, markers: state.markers, regions: state.regions }));
export const clipById = (id) => state.clips.find((c) => c.id === id);

// One undo step: undo brings back exactly the arrangement before, redo exactly the one after.
export function assertOneUndoStep(run) {
  const before = arrangement();
  const depth = undoStack.length;
  const result = run();
  assert.equal(undoStack.length, depth + 1, 'one undo step');
  const after = arrangement();
  undo();
  assert.deepEqual(arrangement(), before, 'undo restores the arrangement');
  redo();
  assert.deepEqual(arrangement(), after, 'redo restores the edit');
  return result;
}

// A refusal shows its message and leaves the arrangement and the undo list as they were.
export function assertRefused(run, message) {
  const before = arrangement();
  const depth = undoStack.length;
  messages.length = 0;
  run();
  assert.equal(undoStack.length, depth, 'no undo step');
  assert.deepEqual(arrangement(), before, 'nothing changed');
  if (message !== undefined) assert.deepEqual(messages, message === null ? [] : [message]);
}
