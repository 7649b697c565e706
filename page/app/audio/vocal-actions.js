// Choosing a track's vocal preset from the menus and the effects panel.
import { afterEdit } from '../arrange/edit.js';
import { pushUndo } from '../arrange/undo.js';
import { commandItem } from '../commands.js';
import { hooks } from '../hooks.js';
import { toast } from '../ui/feedback.js';
import { fxOf } from '../arrange/fx-record.js';
import { fxChanged } from './live-mix.js';
import { applyVocalPreset, VOCAL_PRESETS } from './vocal-presets.js';

export function setVocalPreset(track, preset) {
  pushUndo();
  applyVocalPreset(track, preset);
  hooks.renderHeaders();
  fxChanged();
  afterEdit();
  if (preset === 'off') toast(`Vocal preset off on "${track.name}"`);
  else toast(`"${VOCAL_PRESETS[preset]?.label ?? preset}" vocal preset on "${track.name}" — adjust it with the FX button`);
}

export function vocalPresetItems(track) {
  const current = fxOf(track).vocal.preset;
  return [
    { ...commandItem('None', 'vocalPreset', track, 'off'), checked: current === 'off' },
    ...Object.entries(VOCAL_PRESETS).map(([key, p]) => ({ ...commandItem(p.label, 'vocalPreset', track, key), checked: current === key })),
  ];
}
