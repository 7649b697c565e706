// The mouse in the Beatmapper: bar lines hovered and dragged on the zoomed waveform, clicks that
// place the downbeat or the cursor, unpinning, wheel zoom and pan, and the overview strip.
import { state } from '../arrange/model.js';
import { clamp } from '../arrange/numbers.js';
import { beatAtTime, beatLength, bm, byTime, MIN_SPAN_SEC, placeView, timeOfBeat } from './beatmap.js';
import { bmDraw, timeOfX, xOfTime } from './draw.js';
import { drawnMap } from './drawn-map.js';
import { bmPlay, bmStop, refreshBeatmapper } from './dialog.js';
import { followDrag } from '../ui/drag.js';
import { $ } from '../ui/dom.js';

const LINE_GRAB_PX = 7;
const MIN_STEP2_BEAT_SEC = 0.15;
const PIN_GAP_SEC = 0.05;
const WHEEL_ZOOM = { out: 1.25, in: 0.8 };

const localX = (e, canvas) => e.clientX - canvas.getBoundingClientRect().left;
// The map as drawn, so that hovering reads what is on screen without sorting the anchors again.
const timing = () => drawnMap().timing;

// The nearest bar to the pointer's beat, then the bars either side: the first within reach.
export function barNear(x, W) {
  const map = timing();
  const bpb = state.beatsPerBar;
  const nearest = Math.round(beatAtTime(map, timeOfX(x, W)) / bpb) * bpb;
  for (const beat of [nearest, nearest - bpb, nearest + bpb]) {
    if (Math.abs(xOfTime(timeOfBeat(map, beat), W) - x) <= LINE_GRAB_PX) return beat;
  }
  return null;
}

function shiftGrid(dt) {
  for (const a of bm.anchors) a.t += dt;
}

// Pins a bar where it was dropped, between its neighbours, in place of an anchor of that bar.
function pinBar(beat, t) {
  const others = byTime(bm.anchors.filter((a) => a.beat !== beat));
  const prev = others.filter((a) => a.beat < beat).pop();
  const next = others.find((a) => a.beat > beat);
  const lo = prev ? prev.t + PIN_GAP_SEC : 0;
  const hi = next ? next.t - PIN_GAP_SEC : bm.buf.duration;
  bm.anchors = byTime([...others, { t: clamp(t, lo, hi), beat }]);
}

// Returns whether the drag moved the whole grid, so that it is measured from here on.
export function dragBarTo(beat, t) {
  const map = timing();
  if (bm.step === 1 || bm.anchors.length < 2 || (bm.step === 2 && beat === bm.anchors[0].beat)) {
    shiftGrid(t - timeOfBeat(map, beat));
    return true;
  }
  if (bm.step === 2) {
    const first = bm.anchors[0];
    if ((t - first.t) / (beat - first.beat) > MIN_STEP2_BEAT_SEC) bm.anchors = [first, { t, beat }];
    return false;
  }
  pinBar(beat, t);
  return false;
}

function startBarDrag(canvas, beat, x) {
  bmStop();
  const W = canvas.clientWidth;
  bm.drag = { beat, startX: x, startT: timeOfBeat(timing(), beat), W };
  followDrag((m) => {
    const d = bm.drag;
    const mx = localX(m, canvas);
    const t = clamp(d.startT + ((mx - d.startX) / d.W) * bm.view.span, 0, bm.buf.duration);
    if (dragBarTo(d.beat, t)) Object.assign(d, { startX: mx, startT: t });
    refreshBeatmapper();
  }, () => {
    bm.drag = null;
    refreshBeatmapper();
  });
}

function onZoomDown(e) {
  if (e.button !== 0 || !bm.buf) return;
  e.preventDefault();
  const canvas = e.currentTarget;
  const x = localX(e, canvas);
  const W = canvas.clientWidth;
  const beat = barNear(x, W);
  if (beat != null) {
    startBarDrag(canvas, beat, x);
    return;
  }
  const t = clamp(timeOfX(x, W), 0, bm.buf.duration);
  if (bm.step === 1) {
    bm.anchors = [{ t, beat: 0 }];
    bm.cursor = Math.max(0, t - beatLength(bm.anchors, bm.bpm));
  } else {
    bm.cursor = t;
    if (bm.play) bmPlay(t);
  }
  refreshBeatmapper();
}

function onZoomHover(e) {
  if (!bm.buf || bm.drag) return;
  const canvas = e.currentTarget;
  const beat = barNear(localX(e, canvas), canvas.clientWidth);
  canvas.style.cursor = beat == null ? 'text' : 'ew-resize';
  if (beat !== bm.hoverBeat) {
    bm.hoverBeat = beat;
    bmDraw();
  }
}

function onZoomDoubleClick(e) {
  const canvas = e.currentTarget;
  const beat = barNear(localX(e, canvas), canvas.clientWidth);
  if (beat == null || bm.anchors.length <= 2 || !bm.anchors.some((a) => a.beat === beat)) return;
  bm.anchors = bm.anchors.filter((a) => a.beat !== beat);
  refreshBeatmapper();
}

function onZoomWheel(e) {
  e.preventDefault();
  if (!bm.buf) return;
  const canvas = e.currentTarget;
  const W = canvas.clientWidth;
  const duration = bm.buf.duration;
  const { start, span } = bm.view;
  if (e.shiftKey || Math.abs(e.deltaX) > Math.abs(e.deltaY)) {
    const delta = e.shiftKey && !e.deltaX ? e.deltaY : e.deltaX;
    placeView(bm.view, start + (delta / W) * span, span, duration);
  } else {
    const at = timeOfX(localX(e, canvas), W);
    const next = clamp(span * (e.deltaY > 0 ? WHEEL_ZOOM.out : WHEEL_ZOOM.in), Math.min(MIN_SPAN_SEC, duration), duration);
    placeView(bm.view, at - ((at - start) / span) * next, next, duration);
  }
  bmDraw();
}

function onOverviewDown(e) {
  if (e.button !== 0 || !bm.buf) return;
  e.preventDefault();
  const canvas = e.currentTarget;
  const centre = (m) => {
    const duration = bm.buf.duration;
    const t = clamp((localX(m, canvas) / canvas.clientWidth) * duration, 0, duration);
    placeView(bm.view, t - bm.view.span / 2, bm.view.span, duration);
    if (!bm.play) bm.cursor = bm.view.start + 0.1 * bm.view.span;
    bmDraw();
  };
  centre(e);
  followDrag(centre);
}

export function wireBeatmapperMouse() {
  const zoom = $('#bmZoom');
  zoom.addEventListener('mousedown', onZoomDown);
  zoom.addEventListener('mousemove', onZoomHover);
  zoom.addEventListener('dblclick', onZoomDoubleClick);
  zoom.addEventListener('wheel', onZoomWheel, { passive: false });
  $('#bmOverview').addEventListener('mousedown', onOverviewDown);
}
