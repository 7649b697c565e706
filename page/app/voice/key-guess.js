// The key the auto-tune, harmony and note editor dialogs start from: the music of the project,
// else the clip's own key.
import { editor, state } from '../arrange/model.js';
import { clipLenBeats } from '../arrange/source-timing.js';
import { KEY_NAMES, keyInfo } from '../arrange/musical-keys.js';

export const NO_KEY_TEXT = 'No key found, so it snaps to the nearest note. Pick the song\'s key for a better result.';

// The key (moved by each clip's pitch) that the most beats of the arrangement play in, leaving
// out `exceptSrc` and voice-over tracks; the first key reached keeps a tie.
export function projectKeyGuess(exceptSrc) {
  const voiceTracks = new Set(state.tracks.filter((t) => t.voice).map((t) => t.id));
  const tally = new Map();
  for (const clip of state.clips) {
    const src = editor.sources.get(clip.sourceId);
    if (!src || src.id === exceptSrc?.id || voiceTracks.has(clip.trackId) || !src.key) continue;
    const info = keyInfo(src.key, clip.pitch || 0);
    const name = `${info.pc}${info.minor ? 'm' : ''}`;
    const entry = tally.get(name) ?? { pc: info.pc, minor: info.minor, beats: 0 };
    entry.beats += clipLenBeats(clip);
    tally.set(name, entry);
  }
  let best = null;
  for (const entry of tally.values()) if (!best || entry.beats > best.beats) best = entry;
  return best && { pc: best.pc, minor: best.minor };
}

// Sets a dialog's key and scale selects (and its info line, when it has one) to the guess.
export function fillKeyControls(keySel, scaleSel, infoEl, src, clip, noKeyScale = 'chromatic', noKeyText = NO_KEY_TEXT) {
  if (!keySel.options.length) {
    KEY_NAMES.forEach((name, pc) => keySel.add(new Option(name, String(pc))));
  }
  const guess = projectKeyGuess(src);
  const own = guess ? null : keyInfo(src?.key, clip?.pitch || 0);
  const key = guess ?? own;
  if (!key) {
    scaleSel.value = noKeyScale;
    if (infoEl) infoEl.textContent = noKeyText;
    return null;
  }
  keySel.value = String(key.pc);
  scaleSel.value = key.minor ? 'minor' : 'major';
  const name = `${KEY_NAMES[key.pc]} ${key.minor ? 'minor' : 'major'}`;
  if (infoEl) {
    infoEl.textContent = guess
      ? `Set to the key of the music in your project (${name}). Change it if the song is in a different key.`
      : `Set to the key detected in this clip (${name}). Change it to the song's key if that's different.`;
  }
  return key;
}
