// The clickable flags of the ruler's three rows: markers, tempos (the song's start tempo first)
// and regions, with their labels and screen boxes.
import { state } from '../arrange/model.js';
import { sortedMarkers } from '../arrange/cursor.js';
import { fmtBpm } from '../arrange/format.js';
import { beatToX } from '../ui/geometry.js';
import { rulerCanvas } from '../ui/viewport.js';

export const ROW_H = 16;
export const FLAGS_H = 3 * ROW_H;
export const FLAG_FONT = '600 10px Segoe UI';

const ROWS = { marker: 0, tempo0: 1, tempo: 1, region: 2 };

export { sortedMarkers, fmtBpm };

function tempoIcon(change, previous) {
  if (!change.ramp || !previous) return '♩';
  if (change.bpm > previous.bpm) return '↗';
  if (change.bpm < previous.bpm) return '↘';
  return '♩';
}

const WIDTH_CACHE_LIMIT = 2000;
const labelWidths = new Map();

// Label widths in the flag font on the ruler; labels repeat every frame, so each is measured once.
export function rulerLabelWidth(text) {
  let width = labelWidths.get(text);
  if (width === undefined) {
    if (labelWidths.size > WIDTH_CACHE_LIMIT) labelWidths.clear();
    const ctx = rulerCanvas().getContext('2d');
    ctx.save();
    ctx.font = FLAG_FONT;
    width = ctx.measureText(text).width;
    ctx.restore();
    labelWidths.set(text, width);
  }
  return width;
}

// `measure` gives a label's width in FLAG_FONT.
export function flagBoxes(measure = rulerLabelWidth) {
  const boxes = [];
  const push = (kind, obj, label, x1) => {
    const x0 = beatToX(obj.beat);
    const y0 = ROWS[kind] * ROW_H;
    boxes.push({ kind, obj, label, x0, x1: x1 ?? x0 + measure(label) + 10, y0, y1: y0 + ROW_H });
  };
  sortedMarkers().forEach((m, i) => push('marker', m, m.name ? `${i + 1} ${m.name}` : String(i + 1)));
  let previous = { beat: 0, bpm: state.bpm, base: true };
  push('tempo0', previous, `♩ ${fmtBpm(state.bpm)}`);
  for (const t of [...state.tempos].sort((a, b) => a.beat - b.beat)) {
    push('tempo', t, `${tempoIcon(t, previous)} ${fmtBpm(t.bpm)}`);
    previous = t;
  }
  for (const r of state.regions) {
    const x0 = beatToX(r.beat);
    push('region', r, r.name, Math.max(x0 + 12, beatToX(r.endBeat)));
  }
  return boxes;
}
