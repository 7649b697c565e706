// "Show matches": the songs that mix well with a reference song, by tempo (also at double or
// half speed) and by key.
import { editor, state } from '../arrange/model.js';
import { ui } from '../ui/ui.js';
import { keyInfo, keysMatch } from '../arrange/musical-keys.js';

const TEMPO_TOLERANCE = 0.06;

// The first selected clip with its pitch shift, else the active library song, else null.
export function matchReference() {
  const clip = state.clips.find((c) => editor.selection.has(c.id) && editor.sources.has(c.sourceId));
  if (clip) return { src: editor.sources.get(clip.sourceId), semis: clip.pitch || 0 };
  const active = ui.activeLibId ? editor.sources.get(ui.activeLibId) : null;
  return active ? { src: active, semis: 0 } : null;
}

export function tempoCompatible(referenceBpm, bpm) {
  if (!referenceBpm || !bpm) return false;
  return [bpm, bpm * 2, bpm / 2].some((x) => Math.abs(x / referenceBpm - 1) <= TEMPO_TOLERANCE);
}

export const referenceKey = (ref) => keyInfo(ref.src.key, ref.semis);

export function isMatch(ref, src) {
  if (src === ref.src) return true;
  return tempoCompatible(ref.src.bpm, src.bpm) && keysMatch(referenceKey(ref), keyInfo(src.key));
}
