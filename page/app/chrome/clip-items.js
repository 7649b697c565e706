// Menu items for the selected clips, shared by the clip menu and the menu bar; each runs its
// command by id.
import { commandItem } from '../commands.js';
import { vocalPresetItems } from '../audio/vocal-actions.js';
import { CURVES, curveFn } from '../arrange/envelopes.js';
import { selectedClips } from '../arrange/groups.js';
import { editor, state } from '../arrange/model.js';
import { keyInfo } from '../arrange/musical-keys.js';

const ICON_W = 50;
const ICON_H = 26;
const ICON_POINTS = 25;

export function curveIcon(name, mirror = false) {
  const fn = curveFn(name);
  const points = [];
  for (let i = 0; i < ICON_POINTS; i++) {
    const t = i / (ICON_POINTS - 1);
    const x = 2 + 46 * (mirror ? 1 - t : t);
    const y = 24 - 22 * fn(t);
    points.push(`${x.toFixed(1)},${y.toFixed(1)}`);
  }
  return `<svg width="${ICON_W}" height="${ICON_H}" viewBox="0 0 ${ICON_W} ${ICON_H}" aria-hidden="true"><polyline points="${points.join(' ')}" fill="none" stroke="#111" stroke-width="1.6"/></svg>`;
}

export function curveItems(which) {
  const key = which === 'in' ? 'fadeInCurve' : 'fadeOutCurve';
  const clips = selectedClips();
  return Object.entries(CURVES).map(([name, { label }]) => ({
    ...commandItem(label, 'fadeCurve', which, name),
    icon: curveIcon(name, which === 'out'),
    checked: clips.length > 0 && clips.every((c) => (c[key] || 'linear') === name),
  }));
}

export function fadeItems() {
  return [
    { label: 'Fade in shape', sub: curveItems('in') },
    { label: 'Fade out shape', sub: curveItems('out') },
    commandItem('Remove fades', 'removeFades'),
  ];
}

const PITCH_STEPS = [12, 7, 5, 2, 1, 0, -1, -2, -5, -7, -12];

export function pitchLabel(st, key) {
  if (st === 0) return 'Original pitch';
  const text = `${st > 0 ? '+' : ''}${st} semitone${Math.abs(st) > 1 ? 's' : ''}`;
  const moved = key ? keyInfo(key, st) : null;
  return moved ? `${text}  → ${moved.camelot}` : text;
}

export function clipPitchItems(clip) {
  const key = editor.sources.get(clip.sourceId)?.key ?? null;
  return PITCH_STEPS.map((st) => ({ ...commandItem(pitchLabel(st, key), 'clipPitch', st), checked: (clip.pitch || 0) === st }));
}

export function moreEditItems(clip) {
  return [
    { label: 'Repeat', sub: [2, 4, 8, 16, 32].map((n) => commandItem(`${n} times in a row`, 'repeat', n)) },
    { label: 'Make transition', sub: [4, 8, 16, 32].map((n) => commandItem(`Over ${n} bars`, 'transition', n)) },
    commandItem(clip.reverse ? 'Play forwards again' : 'Reverse (play backwards)', 'reverse'),
    commandItem('Bounce selection to a new clip', 'bounce', false),
    commandItem('Bounce and replace originals', 'bounce', true),
  ];
}

export function clipVocalItems(clip) {
  const track = state.tracks.find((t) => t.id === clip.trackId);
  return [
    commandItem('Clean up (noise, breaths, pops)…', 'cleanup', clip),
    { label: 'Preset', sub: vocalPresetItems(track) },
    {
      label: 'Rider (steady level)',
      sub: [['Gentle (±3 dB)', 3], ['Medium (±6 dB)', 6], ['Strong (±9 dB)', 9], ['Remove (flat gain line)', 0]].map(([label, db]) => commandItem(label, 'vocalRide', clip, db)),
    },
    '-',
    commandItem('Auto-tune…', 'autotune', clip),
    commandItem('Edit notes by hand…', 'noteEditor', clip),
    '-',
    commandItem('Add harmonies…', 'harmonies', clip),
    commandItem('Double-track…', 'harmonies', clip, 'dbl'),
  ];
}

export function clipAiItems(clip) {
  return [commandItem('Separate stems (vocals, drums…)…', 'stems', clip), commandItem('Change voice…', 'voice', clip)];
}

export function clipTempoItems(clip) {
  const src = editor.sources.get(clip.sourceId);
  const items = [commandItem('Beatmapper (map the beats)…', 'beatmapper', src)];
  if (!src) return items;
  items.push(commandItem(src.beatmatch ? 'Turn beat-matching off' : 'Turn beat-matching on', 'beatmatch', src, !src.beatmatch));
  if (src.bpm) items.push(commandItem("Set tempo here to this file's tempo", 'tempoHere', src.bpm, clip.startBeat));
  return items;
}
