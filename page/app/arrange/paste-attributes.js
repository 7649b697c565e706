// One clip's settings (and its track's) pasted onto other clips, whole or by kind.
import { commandItem } from '../commands.js';
import { hooks } from '../hooks.js';
import { afterEdit } from './edit.js';
import { fxOf } from './fx-record.js';
import { selectedClips } from './groups.js';
import { editor, state } from './model.js';
import { pushUndo } from './undo.js';

export const PASTE_ATTRS = [
  { kind: 'all', label: 'All of them' },
  { kind: 'volume', label: 'Clip volume (gain and gain points)' },
  { kind: 'pan', label: 'Clip pan (and pan points)' },
  { kind: 'fades', label: 'Fades (lengths and shapes)' },
  { kind: 'pitch', label: 'Pitch and reverse' },
  { kind: 'effects', label: 'Track effects (EQ, DJ filter, echo, reverb, automation)' },
  { kind: 'mix', label: 'Track volume and pan' },
];

const deepCopy = (value) => (value == null ? null : JSON.parse(JSON.stringify(value)));

export function captureAttrs(clip) {
  const track = state.tracks.find((t) => t.id === clip.trackId);
  return {
    clip: {
      gain: clip.gain ?? 1,
      gainPts: deepCopy(clip.gainPts),
      pan: clip.pan ?? 0,
      panPts: deepCopy(clip.panPts),
      fadeIn: clip.fadeIn ?? 0,
      fadeOut: clip.fadeOut ?? 0,
      fadeInCurve: clip.fadeInCurve ?? null,
      fadeOutCurve: clip.fadeOutCurve ?? null,
      pitch: clip.pitch ?? 0,
      reverse: !!clip.reverse,
    },
    track: track ? { volume: track.volume, pan: track.pan, fx: deepCopy(fxOf(track)), env: deepCopy(track.env) } : null,
  };
}

// A copied list, or the field removed when the copied clip had none.
function setList(target, key, list) {
  if (list) target[key] = deepCopy(list);
  else delete target[key];
}

// A null shape is linear, which is what an absent shape means.
function setShape(target, key, shape) {
  if (shape) target[key] = shape;
  else delete target[key];
}

const CLIP_KINDS = {
  volume: (c, a) => {
    c.gain = a.gain;
    setList(c, 'gainPts', a.gainPts);
  },
  pan: (c, a) => {
    c.pan = a.pan;
    setList(c, 'panPts', a.panPts);
  },
  fades: (c, a) => {
    c.fadeIn = a.fadeIn;
    c.fadeOut = a.fadeOut;
    setShape(c, 'fadeInCurve', a.fadeInCurve);
    setShape(c, 'fadeOutCurve', a.fadeOutCurve);
  },
  pitch: (c, a) => {
    c.pitch = a.pitch;
    c.reverse = a.reverse;
    const src = editor.sources.get(c.sourceId);
    if (src) hooks.requestStretch(src);
  },
};

const TRACK_KINDS = {
  effects: (t, a) => {
    t.fx = deepCopy(a.fx);
    setList(t, 'env', a.env);
  },
  mix: (t, a) => {
    t.volume = a.volume;
    t.pan = a.pan;
  },
};

const applies = (kind, each) => (kind === 'all' ? Object.values(each) : each[kind] ? [each[kind]] : []);

export function pasteAttributes(kind = 'all') {
  const attrs = editor.copiedAttrs;
  if (!attrs) {
    hooks.toast('Copy a clip first (Ctrl+C), then select clips to paste its settings onto');
    return;
  }
  const clips = selectedClips();
  if (!clips.length) {
    hooks.toast('Select the clips to paste the settings onto');
    return;
  }
  pushUndo();
  for (const c of clips) for (const apply of applies(kind, CLIP_KINDS)) apply(c, attrs.clip);
  const trackEdits = attrs.track ? applies(kind, TRACK_KINDS) : [];
  if (trackEdits.length) {
    const ids = new Set(clips.map((c) => c.trackId));
    for (const t of state.tracks) if (ids.has(t.id)) for (const apply of trackEdits) apply(t, attrs.track);
    hooks.renderHeaders();
  }
  afterEdit();
  const what = kind === 'all' ? 'all settings' : PASTE_ATTRS.find((p) => p.kind === kind).label.split(' (')[0].toLowerCase();
  hooks.toast(`Pasted ${what} onto ${clips.length} clip${clips.length === 1 ? '' : 's'}`);
}

export function pasteAttrItems() {
  return PASTE_ATTRS.map(({ kind, label }) => (kind === 'all' ? { ...commandItem(label, 'pasteAttributes'), key: 'Ctrl+Shift+V' } : commandItem(label, 'pasteSome', kind)));
}
