// The Beatmapper dialog: opening on a file, the four steps and their controls, the preview
// button, the bar and zoom buttons, its keys, and applying the map.
import { ensureDecoded } from '../library/decoding.js';
import { setStatus, toast } from '../ui/feedback.js';
import { stripExt } from '../arrange/format.js';
import { editor, state } from '../arrange/model.js';
import { firstBeatTime, hasMap } from '../arrange/source-timing.js';
import { pause } from '../audio/transport.js';
import { previewPosition, startPreview, stopPreview } from './click-preview.js';
import { applyBeatMap, followDrift, makeSteady } from './beatmap-apply.js';
import {
  beatLength, bm, DEFAULT_GUESS_BPM, DEFAULT_SPAN_SEC, infoText, MIN_SPAN_SEC, placeView, provisionalAnchor,
} from './beatmap.js';
import { bmDraw } from './draw.js';
import { $ } from '../ui/dom.js';
import { hideOwning, showOwning } from '../ui/key-owners.js';

export const BM_STEPS = [
  {
    title: 'Find the first downbeat',
    help: ['Click the first downbeat — the "1" of the first full bar, usually the first big kick drum. Zoom in (mouse wheel) to place it exactly, and drag the orange line to fine-tune. Press ', 'Play', ' to hear clicks on the beats.'],
  },
  {
    title: 'Set the tempo',
    help: ['Go far into the song (click the overview strip, or use ', 'Bar ▶', ') and ', 'drag any orange bar line onto the real downbeat', ' it should sit on. The further apart the two, the more exact the tempo. Play to check the clicks stay on the beat.'],
  },
  {
    title: 'Does the tempo drift?',
    help: ['Songs played by a live drummer often speed up and slow down. ', 'Follow drift', ' maps every bar automatically. Then play from a few places — if a bar is off, drag its line onto the real downbeat. Electronic music usually stays steady.'],
  },
  {
    title: 'Check and finish',
    help: ['Play from a few places to make sure the clicks stay on the beat everywhere, then press ', 'Apply beat map', '.'],
  },
];

const ZOOM_STEP = 1.5;
const CENTRE_CURSOR_AT = 0.4;
const NEAR_END_SPANS = 0.8;
const FOLLOW_START = 0.9;
const FOLLOW_LEAD = 0.1;

export const isBeatmapperOpen = () => !$('#bmDlg').hidden;
const duration = () => bm.buf.duration;
const barLength = () => state.beatsPerBar * beatLength(bm.anchors, bm.bpm);

export function refreshBeatmapper() {
  $('#bmInfo').textContent = infoText(bm.anchors, bm.bpm);
  bmDraw();
}

export async function openBeatmapper(src) {
  let buf;
  try {
    buf = await ensureDecoded(src);
  } catch {
    buf = null;
  }
  if (!buf) {
    toast(`Could not read ${src.name}`);
    return;
  }
  stopPreview(bm);
  const guess = src.bpm || src.detectedBpm || DEFAULT_GUESS_BPM;
  const anchors = hasMap(src) ? src.beatMap.map((a) => ({ t: a.t, beat: a.beat })) : [{ t: firstBeatTime(src), beat: 0 }];
  Object.assign(bm, { src, buf, step: 1, anchors, bpm: guess, drag: null, hoverBeat: null });
  bm.cursor = Math.max(0, anchors[0].t - beatLength(anchors, guess));
  placeView(bm.view, bm.cursor - 1, Math.min(DEFAULT_SPAN_SEC, buf.duration), buf.duration);
  $('#bmTitle').textContent = `Beatmapper — ${stripExt(src.name)}`;
  showOwning($('#bmDlg'), (e) => bmKey(e) || true, { context: 'beats' });
  if (editor.playing) pause();
  bmSetStep(1);
}

export function closeBeatmapper() {
  bmStop();
  hideOwning($('#bmDlg'));
  Object.assign(bm, { src: null, buf: null, drag: null, hoverBeat: null });
}

function helpNodes(pieces) {
  return pieces.map((text, i) => {
    if (i % 2 === 0) return document.createTextNode(text);
    const bold = document.createElement('b');
    bold.textContent = text;
    return bold;
  });
}

function button(label, run, primary = false) {
  const b = document.createElement('button');
  b.textContent = label;
  if (primary) b.className = 'primary';
  b.addEventListener('click', run);
  return b;
}

function checkbox(id, label, checked) {
  const wrap = document.createElement('label');
  const box = document.createElement('input');
  Object.assign(box, { type: 'checkbox', id, checked });
  wrap.append(box, ` ${label}`);
  return wrap;
}

function stepControls(step) {
  if (step === 2) {
    return [
      button('Go to the middle', () => centreView(duration() / 2)),
      button('Go near the end', () => centreView(duration() - NEAR_END_SPANS * bm.view.span)),
    ];
  }
  if (step === 3) return [button('Follow drift automatically', bmFollowDrift, true), button('Keep a steady tempo', bmMakeSteady)];
  if (step === 4) {
    const alone = state.clips.every((c) => c.sourceId === bm.src.id);
    return [checkbox('bmLineUp', "Line this song's clips up with the bars", true), checkbox('bmSetTempo', "Set the project tempo to this song's tempo", alone)];
  }
  return [];
}

export function bmSetStep(n) {
  bm.step = Math.min(4, Math.max(1, Math.round(n) || 1));
  if (bm.step >= 2 && bm.anchors.length === 1) {
    bm.anchors.push(provisionalAnchor(bm.anchors[0], duration(), beatLength(bm.anchors, bm.bpm)));
  }
  [...$('#bmSteps').children].forEach((li, i) => {
    li.classList.toggle('on', i + 1 === bm.step);
    li.classList.toggle('done', i + 1 < bm.step);
  });
  const { title, help } = BM_STEPS[bm.step - 1];
  $('#bmStepTitle').textContent = `Step ${bm.step} of 4 — ${title}`;
  $('#bmHelp').replaceChildren(...helpNodes(help));
  $('#bmBack').disabled = bm.step === 1;
  $('#bmNext').textContent = bm.step === 4 ? 'Apply beat map' : 'Next ▶';
  $('#bmControls').replaceChildren(...stepControls(bm.step));
  refreshBeatmapper();
}

// The view centred on c, inside the file; the cursor a little before the centre.
export function centreView(c) {
  placeView(bm.view, Math.max(0, Math.min(c - bm.view.span / 2, duration() - bm.view.span)), bm.view.span, duration());
  bm.cursor = Math.max(0, c - CENTRE_CURSOR_AT * bm.view.span);
  bmDraw();
}

export const moveBar = (dir) => centreView(bm.view.start + bm.view.span / 2 + dir * barLength());

export function zoomBy(factor) {
  const centre = bm.view.start + bm.view.span / 2;
  const span = Math.max(MIN_SPAN_SEC, Math.min(duration(), bm.view.span * factor));
  placeView(bm.view, centre - span / 2, span, duration());
  bmDraw();
}

// While playing the position stays in view: past 90 % or before the view, it starts a tenth on.
function followPreview() {
  if (!bm.play) return;
  const pos = previewPosition(bm);
  if (pos >= bm.play.end) {
    bmStop();
    return;
  }
  const { start, span } = bm.view;
  if (pos > start + FOLLOW_START * span || pos < start) placeView(bm.view, pos - FOLLOW_LEAD * span, span, duration());
  bmDraw();
  requestAnimationFrame(followPreview);
}

export function bmPlay(from = bm.cursor) {
  startPreview(bm, from);
  $('#bmPlay').textContent = '■ Stop';
  requestAnimationFrame(followPreview);
}

export function bmStop() {
  stopPreview(bm);
  $('#bmPlay').textContent = '▶ Play with clicks';
  if (bm.buf) bmDraw();
}

const togglePreview = () => (bm.play ? bmStop() : bmPlay());

export async function bmFollowDrift() {
  setStatus('bm', 'Following the beat…');
  // The status shows before the follower holds the page.
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
  try {
    toast(followDrift(bm));
  } finally {
    setStatus('bm', null);
  }
  refreshBeatmapper();
}

export function bmMakeSteady() {
  makeSteady(bm);
  refreshBeatmapper();
}

export function bmApply() {
  const lineUp = $('#bmLineUp')?.checked ?? true;
  const projectTempo = $('#bmSetTempo')?.checked ?? false;
  const message = applyBeatMap(bm, { lineUp, projectTempo });
  if (!message) return;
  closeBeatmapper();
  toast(message);
}

const KEYS = {
  ' ': togglePreview,
  ArrowLeft: () => moveBar(-1),
  ArrowRight: () => moveBar(1),
  Escape: closeBeatmapper,
};

export function bmKey(e) {
  const run = KEYS[e.key];
  if (!run || e.ctrlKey || e.metaKey || e.altKey) return false;
  e.preventDefault();
  run();
  return true;
}

export function wireBeatmapperDialog() {
  const actions = {
    bmClose: closeBeatmapper,
    bmPlay: togglePreview,
    bmPrevBar: () => moveBar(-1),
    bmNextBar: () => moveBar(1),
    bmZoomOut: () => zoomBy(ZOOM_STEP),
    bmZoomIn: () => zoomBy(1 / ZOOM_STEP),
    bmBack: () => bmSetStep(bm.step - 1),
    bmNext: () => (bm.step === 4 ? bmApply() : bmSetStep(bm.step + 1)),
  };
  // Buttons give the focus back, so Space keeps toggling the preview instead of pressing them.
  for (const [id, run] of Object.entries(actions)) $('#' + id).addEventListener('click', (e) => {
    e.currentTarget.blur();
    run();
  });
  window.addEventListener('resize', () => {
    if (isBeatmapperOpen() && bm.buf) bmDraw();
  });
}
