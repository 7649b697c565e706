// The animation-frame loop: follows playback and redraws the timeline, ruler and clock only when
// something marked the view dirty, or while playing when the playhead has moved by a pixel. Any
// number of changes between two frames cost one redraw. With nothing playing, nothing dirty and
// the meters at rest, it asks for no frame until a redraw, the meters or playback wake it.
import { currentBeat, stopAndReturn } from '../audio/transport.js';
import { drawMeters } from '../audio/meters.js';
import { playbackEnded } from '../audio/play-end.js';
import { drawLoudness, lufsHist } from '../audio/loudness.js';
import { editor } from '../arrange/model.js';
import { setFrameWaker, view } from '../ui/view.js';
import { beatToX } from '../ui/geometry.js';
import { pinTiming } from '../arrange/source-timing.js';
import { drawTimeline } from './draw-timeline.js';
import { drawRuler } from './draw-ruler.js';
import { updateClock } from './clock.js';
import { syncHScroll } from './scroll-extent.js';
import { visibleWidth } from '../ui/viewport.js';

const FOLLOW_EDGE = 0.92;
const FOLLOW_LEAD = 0.08;

let metersLive = false;
let frameAsked = false;
// Where the playhead was last drawn, in device pixels, with the view it was drawn in.
let drawnPlayhead = null;

function askFrame() {
  if (frameAsked) return;
  frameAsked = true;
  requestAnimationFrame(frame);
}

export function startFrameLoop() {
  setFrameWaker(askFrame);
  askFrame();
}

// New meter canvases are painted by the next frames even while stopped.
export function markMetersLive() {
  metersLive = true;
  askFrame();
}

function followPlayback() {
  const beat = currentBeat();
  editor.playhead = beat;
  if (playbackEnded(beat)) {
    stopAndReturn();
    return;
  }
  if (!view.followPlayhead || view.drag) return;
  const width = visibleWidth();
  const x = beatToX(beat);
  if (x > FOLLOW_EDGE * width || x < 0) {
    view.scrollX = Math.max(0, beat * view.pxPerBeat - FOLLOW_LEAD * width);
    syncHScroll();
  }
}

// Timing is pinned while drawing: a frame changes no tempo or beat map.
export function drawView() {
  pinTiming(true);
  try {
    drawTimeline();
    drawRuler();
  } finally {
    pinTiming(false);
  }
  updateClock();
}

function playheadMoved() {
  const at = `${Math.round(beatToX(editor.playhead) * (window.devicePixelRatio || 1))} ${view.scrollX} ${view.pxPerBeat}`;
  if (at === drawnPlayhead) return false;
  drawnPlayhead = at;
  return true;
}

// The next frame is asked for even when this one fails, so one bad draw cannot stop the loop.
export function frame() {
  frameAsked = false;
  try {
    if (editor.playing) followPlayback();
    if (editor.playing || metersLive) metersLive = drawMeters();
    drawLoudness();
    const moved = playheadMoved();
    if (view.dirty || (editor.playing && moved)) {
      drawView();
      view.dirty = false;
    } else if (editor.playing) {
      updateClock();
    }
  } finally {
    // The readout's history is cleared by a frame after playback stops.
    if (editor.playing || metersLive || view.dirty || lufsHist.length) askFrame();
  }
}
