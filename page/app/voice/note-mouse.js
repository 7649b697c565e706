// The note editor's mouse: pick and drag notes, double-click onto the note, loop in the time
// strip, box-pick, scroll, zoom with the wheel.
import { byId } from './dialog.js';
import { NE_MARGIN, NE_RULER, neGeometry, noteBar } from './note-draw.js';
import { changeMoves, neLanding, pitchOf, toggleOnNote, withPitch } from './note-moves.js';
import { note, noteActions } from './note-state.js';
import { nePlayNote, neTone, restartPlay } from './note-preview.js';

const geometryNow = () => {
  const canvas = byId('neCanvas');
  return neGeometry(note.ed, canvas.clientWidth, canvas.clientHeight);
};
const pointer = (e) => {
  const r = byId('neCanvas').getBoundingClientRect();
  return { x: e.clientX - r.left, y: e.clientY - r.top };
};

// The topmost note under the pointer, searched from the last one, or -1.
export function noteAt(ed, g, x, y) {
  for (let i = ed.notes.length - 1; i >= 0; i--) {
    const b = noteBar(ed, g, i);
    if (x >= b.x0 && x <= b.x1 && Math.abs(y - b.y) <= b.h / 2 + 2) return i;
  }
  return -1;
}

function dragNotes(ed, g, i, p, wasPicked) {
  const before = ed.shift;
  const start = new Map([...ed.sel].map((j) => [j, pitchOf(ed, j)]));
  let lastSemitone = Math.round(pitchOf(ed, i));
  let moved = false;
  return {
    move: (q, ev) => {
      const delta = (p.y - q.y) / g.semitone;
      if (!moved && Math.abs(delta) < 0.25) return;
      moved = true;
      const next = new Map(before);
      for (const [j, m] of start) {
        const target = m + delta;
        withPitch(next, ed, j, ev.altKey ? Math.round(target * 20) / 20 : neLanding(target, noteActions.neKey(), noteActions.snapToKey()));
      }
      ed.shift = next;
      const now = Math.round(pitchOf(ed, i));
      if (now !== lastSemitone) neTone(pitchOf(ed, i));
      lastSemitone = now;
      noteActions.drawNote();
    },
    up: (q, ev) => {
      if (!moved) {
        if ((ev.shiftKey || ev.ctrlKey || ev.metaKey) && wasPicked) ed.sel.delete(i);
        else if (!(ev.shiftKey || ev.ctrlKey || ev.metaKey)) {
          ed.sel = new Set([i]);
          noteActions.neSetStart(g.frameAt(q.x));
        }
        noteActions.drawNote();
        return;
      }
      const after = ed.shift;
      ed.shift = before;
      if (changeMoves(ed, after)) {
        noteActions.afterNoteChange();
        if (ed.sel.size === 1) nePlayNote(i);
      } else noteActions.drawNote();
    },
  };
}

function dragLoop(ed, g, p) {
  const a = g.frameAt(p.x);
  return {
    move: (q) => {
      const b = g.frameAt(q.x);
      if (Math.abs(b - a) < 5) return;
      const clamp = (f) => Math.min(ed.f1, Math.max(ed.f0, Math.round(f)));
      ed.loop = { a: clamp(Math.min(a, b)), b: clamp(Math.max(a, b)) };
      noteActions.drawNote();
    },
    up: (q) => {
      if (Math.abs(g.frameAt(q.x) - a) < 5) ed.loop = null;
      noteActions.drawNote();
      restartPlay();
    },
  };
}

function dragBox(ed, g, p) {
  ed.box = { x0: p.x, y0: p.y, x1: p.x, y1: p.y };
  return {
    move: (q) => {
      Object.assign(ed.box, { x1: q.x, y1: q.y });
      noteActions.drawNote();
    },
    up: () => {
      const { x0, x1, y0, y1 } = ed.box;
      ed.notes.forEach((_, i) => {
        const b = noteBar(ed, g, i);
        const touches = b.x1 >= Math.min(x0, x1) && b.x0 <= Math.max(x0, x1) && b.y + b.h / 2 >= Math.min(y0, y1) && b.y - b.h / 2 <= Math.max(y0, y1);
        if (touches) ed.sel.add(i);
      });
      ed.box = null;
      noteActions.drawNote();
    },
  };
}

function dragScroll(ed, g, p) {
  const v0 = ed.v0;
  const width = ed.v1 - ed.v0;
  let scrolled = false;
  return {
    move: (q) => {
      if (!scrolled && Math.abs(q.x - p.x) <= 3) return;
      scrolled = true;
      const framesPerPx = width / (g.W - NE_MARGIN);
      ed.v0 = Math.max(ed.f0, Math.min(ed.f1 - width, v0 - (q.x - p.x) * framesPerPx));
      ed.v1 = ed.v0 + width;
      noteActions.drawNote();
    },
    up: (q) => {
      if (scrolled) return;
      ed.sel.clear();
      noteActions.neSetStart(g.frameAt(q.x));
    },
  };
}

function press(e) {
  const ed = note.ed;
  if (!ed || e.button !== 0) return;
  const g = geometryNow();
  const p = pointer(e);
  const picking = e.shiftKey || e.ctrlKey || e.metaKey;
  let drag;
  if (p.y < NE_RULER) drag = dragLoop(ed, g, p);
  else {
    const i = noteAt(ed, g, p.x, p.y);
    if (i >= 0) {
      const wasPicked = ed.sel.has(i);
      if (!ed.sel.has(i)) ed.sel = picking ? new Set([...ed.sel, i]) : new Set([i]);
      if (ed.sel.size === 1) nePlayNote(i);
      noteActions.drawNote();
      drag = dragNotes(ed, g, i, p, wasPicked);
    } else drag = picking ? dragBox(ed, g, p) : dragScroll(ed, g, p);
  }
  const move = (ev) => drag.move(pointer(ev), ev);
  const up = (ev) => {
    window.removeEventListener('mousemove', move);
    window.removeEventListener('mouseup', up);
    drag.up(pointer(ev), ev);
  };
  window.addEventListener('mousemove', move);
  window.addEventListener('mouseup', up);
}

function doubleClick(e) {
  const ed = note.ed;
  if (!ed) return;
  const p = pointer(e);
  const i = noteAt(ed, geometryNow(), p.x, p.y);
  if (i < 0) return;
  ed.sel = new Set([i]);
  if (!noteActions.commitMoves(toggleOnNote(ed, i, noteActions.neKey(), noteActions.snapToKey()))) noteActions.drawNote();
}

function wheel(e) {
  const ed = note.ed;
  if (!ed) return;
  e.preventDefault();
  const g = geometryNow();
  const under = g.frameAt(pointer(e).x);
  const zoomIn = e.deltaY < 0 || (e.deltaY === 0 && e.deltaX < 0);
  const width = Math.min(ed.f1 - ed.f0, Math.max(50, (ed.v1 - ed.v0) * (zoomIn ? 0.8 : 1.25)));
  const share = (under - ed.v0) / (ed.v1 - ed.v0);
  ed.v0 = Math.max(ed.f0, Math.min(ed.f1 - width, under - share * width));
  ed.v1 = ed.v0 + width;
  noteActions.drawNote();
}

function hover(e) {
  const ed = note.ed;
  const canvas = byId('neCanvas');
  if (!ed) return;
  const p = pointer(e);
  if (p.y < NE_RULER) canvas.style.cursor = 'col-resize';
  else if (noteAt(ed, geometryNow(), p.x, p.y) >= 0) canvas.style.cursor = 'ns-resize';
  else canvas.style.cursor = e.shiftKey ? 'crosshair' : 'grab';
}

export function wireNoteMouse() {
  const canvas = byId('neCanvas');
  canvas.tabIndex = 0;
  canvas.addEventListener('mousedown', press);
  canvas.addEventListener('dblclick', doubleClick);
  canvas.addEventListener('wheel', wheel, { passive: false });
  canvas.addEventListener('mousemove', hover);
}
