// Who holds a source's decoded audio: the clips that play it and the library's preview player.
import { state } from '../arrange/model.js';
import { ui } from '../ui/ui.js';

export function isUsed(src) {
  return state.clips.some((clip) => clip.sourceId === src.id);
}

export const isPreviewed = (src) => ui.previewSrc === src;
