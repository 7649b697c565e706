// The note editor: the notes sung in a vocal clip as bars over the sung pitch line, moved by
// hand and re-sung by the add-on onto a new track under the original.
import { desktop } from '../../desktop.js';
import { editor } from '../arrange/model.js';
import { toast } from '../ui/feedback.js';
import { byId, hideDialog, showDialog } from './dialog.js';
import { fillKeyControls } from './key-guess.js';
import { drawNoteEditor } from './note-draw.js';
import { wireNoteMouse } from './note-mouse.js';
import { note, noteActions } from './note-state.js';
import {
  NE_SCALES, actedOn, changeMoves, editTexts, redoMoves, resetMoves, snapMoves, stepMoves, undoMoves,
} from './note-moves.js';
import { neHeard, nePlayNote, nePlaying, neStop, neTogglePlay, onPreviewFrame, restartPlay } from './note-preview.js';
import { processVocalClip } from './process-copy.js';
import { toolProgress } from './progress.js';
import { baseName, vocalWav } from './results.js';

const HINT_TIP = 'Double-click a note to put it on its note (again: back to how it was sung) · Alt while dragging: fine steps · '
  + 'drag the background to scroll · Shift-drag a box to pick notes · wheel to zoom · ↑/↓ move picked notes (Alt: 10 cents) · '
  + 'Delete: back to how it was sung · Ctrl+Z / Ctrl+Y undo and redo · Space plays · Home: start of the clip';

const MARKUP = `<h2>Note editor — <span id="neName"></span></h2>
<div class="ne-top"><span class="vt-note" title="${HINT_TIP}">Click to set where Play starts · drag the time strip at the top to loop a part · click a note to hear it, drag it up or down · Shift picks several · hover here for more</span>
<button id="nePlay">▶ Play</button><label><input type="checkbox" id="neHear" checked> Hear notes</label><button id="neFull">⛶ Full screen</button></div>
<div class="ne-stage"><canvas id="neCanvas"></canvas><div id="neMsg"></div></div>
<div id="neBarWrap" class="vt-barwrap" hidden><div id="neBar" class="vt-bar"></div></div>
<div id="neProgress" class="vt-progress"></div>
<div class="ne-foot"><button id="neUndo" disabled>↶ Undo</button><button id="neRedo" disabled>↷ Redo</button>
<button id="neSnapAll">Snap to nearest notes</button><button id="neReset">Reset</button>
<label>Key <select id="neKey"></select></label>
<select id="neScale"><option value="major">Major</option><option value="minor">Minor</option><option value="chromatic">Off</option></select>
<label><input type="checkbox" id="neSnapKey"> Snap to key</label>
<label><input type="checkbox" id="neMute" checked> Mute the original</label>
<span class="ne-gap"></span><button id="neCancel">Close</button><button id="neApply" class="primary">Apply</button></div>`;


export function neKey() {
  const scale = byId('neScale').value;
  return scale === 'chromatic' ? null : { root: Number(byId('neKey').value), steps: NE_SCALES[scale] };
}
export const snapToKey = () => byId('neSnapKey').checked;

export function drawNote() {
  drawNoteEditor(byId('neCanvas'), note.ed, note.ed && neKey(), neHeard());
}

function updateUndoButtons() {
  byId('neUndo').disabled = !note.ed?.hist.length;
  byId('neRedo').disabled = !note.ed?.fut.length;
}

// After any change of moves: buttons, drawing and a running Play with the change.
export function afterNoteChange() {
  updateUndoButtons();
  drawNote();
  restartPlay();
}

// One change of the moves as one undo step; a lone picked note is heard.
export function commitMoves(next, hearIt = true) {
  const ed = note.ed;
  if (!ed || !changeMoves(ed, next)) return false;
  afterNoteChange();
  if (hearIt && ed.sel.size === 1) nePlayNote([...ed.sel][0]);
  return true;
}

export function neSetStart(frame) {
  const ed = note.ed;
  if (!ed) return;
  ed.start = Math.min(ed.f1 - 1, Math.max(ed.f0, Math.round(frame)));
  drawNote();
  if (nePlaying()) restartPlay(ed.start);
}

function buildState(clip, report) {
  const frame = report.frame_ms / 1000;
  const pitch = report.pitch || [];
  const f0 = Math.max(0, Math.floor(clip.offset / frame));
  const f1 = Math.min(pitch.length, Math.ceil((clip.offset + clip.length) / frame));
  const notes = (report.notes || []).filter((n) => n.e > f0 && n.s < f1);
  if (!notes.length) return null;
  let lo = Math.floor(Math.min(...notes.map((n) => n.note))) - 4;
  let hi = Math.ceil(Math.max(...notes.map((n) => n.note))) + 4;
  if (hi - lo < 14) {
    const grow = 14 - (hi - lo);
    lo -= Math.floor(grow / 2);
    hi += Math.ceil(grow / 2);
  }
  return {
    clip, notes, pitch, frame, f0, f1, v0: f0, v1: f1, lo, hi,
    shift: new Map(), start: f0, range: analysisRange(clip), sel: new Set(), hist: [], fut: [], loop: null, box: null,
  };
}

export function analysisRange(clip) {
  return ['--start', String(Math.max(0, clip.offset - 0.5)), '--end', String(clip.offset + clip.length + 0.5)];
}

let wired = false;
// Each opening and closing is a new session; an analysis that ends in a later one is dropped.
let session = 0;

export async function openNoteEditor(clip) {
  if (!desktop) {
    toast('The note editor works in the desktop app');
    return;
  }
  const card = byId('noteDlg').querySelector('.help-card');
  if (!card.childElementCount) card.innerHTML = MARKUP;
  if (!wired) wireNoteEditor();
  neStop();
  note.ed = null;
  const opened = ++session;
  const src = editor.sources.get(clip.sourceId);
  byId('neName').textContent = baseName(src?.name ?? '');
  const msg = byId('neMsg');
  msg.textContent = 'Finding the notes…';
  msg.hidden = false;
  byId('neBarWrap').hidden = true;
  byId('neProgress').textContent = '';
  byId('neApply').disabled = true;
  showDialog('noteDlg', noteKeys, { context: 'notes' });
  drawNote();
  try {
    const wav = await vocalWav(src);
    const res = await desktop.voice.tool(wav, { tool: 'notes', mode: 'json', args: ['--analyze', ...analysisRange(clip)] });
    if (opened !== session) return;
    const ed = buildState(clip, res?.done ?? {});
    if (!ed) {
      msg.textContent = 'No sung notes found in this clip.';
      return;
    }
    note.ed = ed;
    fillKeyControls(byId('neKey'), byId('neScale'), null, src, clip, 'chromatic', '');
    byId('neSnapKey').checked = byId('neScale').value !== 'chromatic';
    updateUndoButtons();
    msg.textContent = '';
    msg.hidden = true;
    byId('neApply').disabled = false;
    drawNote();
  } catch (err) {
    if (opened === session) msg.textContent = `Couldn't analyse the notes: ${err?.message ?? err}`;
  }
}

export async function neFullscreen(on) {
  note.full = on;
  byId('noteDlg').classList.toggle('ne-full', on);
  byId('neFull').textContent = on ? '⤡ Exit full screen' : '⛶ Full screen';
  try {
    await desktop?.setFullscreen(on);
  } catch {
    // the editor still fills the page
  }
  drawNote();
}

export function neClose() {
  session++;
  neStop();
  if (note.full) neFullscreen(false);
  hideDialog('noteDlg');
  note.ed = null;
}

async function applyNotes() {
  const ed = note.ed;
  if (!ed) return;
  const edits = editTexts(ed);
  if (!edits.length) {
    toast('No notes have been moved');
    return;
  }
  const count = `${edits.length} note${edits.length > 1 ? 's' : ''}`;
  byId('neApply').disabled = true;
  const progress = toolProgress(byId('neBar'), byId('neBarWrap'), byId('neProgress'), 'notes', `Re-singing ${count}`);
  const name = baseName(editor.sources.get(ed.clip.sourceId)?.name ?? 'vocal');
  const applying = session;
  // The result is placed whatever the editor shows by then; only the session it came from closes.
  const stillOpen = () => applying === session;
  try {
    await processVocalClip(ed.clip, {
      call: (wav, folder) => desktop.voice.tool(wav, { tool: 'notes', args: ['--edits', edits.join(','), ...ed.range], name, suffix: 'notes edited', folder }),
      trackName: 'Edited notes',
      color: '#4fe0d0',
      mute: byId('neMute').checked,
      keepKey: false,
      setStatusText: () => progress.loading('Loading…'),
    });
    if (stillOpen()) neClose();
    toast(`${count} moved — the edited vocal is on a new track under the original`);
  } catch (err) {
    if (stillOpen()) byId('neProgress').textContent = `Couldn't re-sing it: ${err?.message ?? err}`;
  } finally {
    progress.stop();
    if (stillOpen()) byId('neApply').disabled = false;
  }
}

function undoOrRedo(step) {
  if (note.ed && step(note.ed)) afterNoteChange();
}

// The editor's own keys; true when the key was handled.
export function neKeyDown(e) {
  const ed = note.ed;
  if (!ed) return false;
  const ctrl = e.ctrlKey || e.metaKey;
  const k = e.key.toLowerCase();
  if (ctrl && k === 'z' && !e.shiftKey) undoOrRedo(undoMoves);
  else if (ctrl && (k === 'y' || (k === 'z' && e.shiftKey))) undoOrRedo(redoMoves);
  else if (ctrl && k === 'a') {
    ed.notes.forEach((_, i) => ed.sel.add(i));
    drawNote();
  } else if ((e.key === 'ArrowUp' || e.key === 'ArrowDown') && ed.sel.size) {
    commitMoves(stepMoves(ed, e.key === 'ArrowUp' ? 1 : -1, e.altKey, neKey(), snapToKey()));
  } else if ((e.key === 'Delete' || e.key === 'Backspace') && ed.sel.size) commitMoves(resetMoves(ed, [...ed.sel]), false);
  else return false;
  return true;
}

function wireNoteEditor() {
  wired = true;
  byId('nePlay').addEventListener('click', neTogglePlay);
  byId('neFull').addEventListener('click', () => neFullscreen(!note.full));
  byId('neUndo').addEventListener('click', () => undoOrRedo(undoMoves));
  byId('neRedo').addEventListener('click', () => undoOrRedo(redoMoves));
  byId('neSnapAll').addEventListener('click', () => note.ed && commitMoves(snapMoves(note.ed, neKey(), snapToKey()), false));
  byId('neReset').addEventListener('click', () => note.ed && commitMoves(resetMoves(note.ed, actedOn(note.ed)), false));
  for (const id of ['neKey', 'neScale']) {
    byId(id).addEventListener('change', () => {
      drawNote();
      byId('neCanvas').focus();
    });
  }
  byId('neCancel').addEventListener('click', neClose);
  byId('neApply').addEventListener('click', applyNotes);
  new ResizeObserver(() => { if (!byId('noteDlg').hidden) drawNote(); }).observe(byId('neCanvas'));
  Object.assign(noteActions, { afterNoteChange, commitMoves, drawNote, neKey, neSetStart, snapToKey });
  wireNoteMouse();
  onPreviewFrame(drawNote);
}

// Every key of the open editor, routed through its own shortcuts.
function noteKeys(e) {
  if (neKeyDown(e) || neContextKey(e)) e.preventDefault();
  return true;
}

// The keys of the open editor's dialog rather than its notes (Space, Home, F11, Escape); true
// when the key was handled. Both come through the key dispatcher, as canonical keys.
export function neContextKey(e) {
  const ed = note.ed;
  if (e.key === ' ') {
    e.target?.blur?.();
    neTogglePlay();
  } else if (e.key === 'Home' && ed) neSetStart(ed.f0);
  else if (e.key === 'F11') neFullscreen(!note.full);
  else if (e.key === 'Escape') {
    if (nePlaying()) neStop();
    else if (ed?.sel.size) {
      ed.sel.clear();
      drawNote();
    } else if (note.full) neFullscreen(false);
    else neClose();
  } else return false;
  return true;
}
