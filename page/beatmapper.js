// The Beatmapper, the last part of the page: its dialog, mouse and keys, and the hook through
// which the panels and menus open it.
import { fillHooks } from './app/hooks.js';
import { bmKey, isBeatmapperOpen, openBeatmapper, wireBeatmapperDialog } from './app/chrome/beatmapper-dialog.js';
import { wireBeatmapperMouse } from './app/chrome/beatmapper-mouse.js';

// While the dialog is open every key belongs to it; keys it has no use for do nothing.
function routeKeys(e) {
  if (!isBeatmapperOpen()) return;
  e.stopPropagation();
  bmKey(e);
}

export function wireBeatmapper() {
  wireBeatmapperDialog();
  wireBeatmapperMouse();
  window.addEventListener('keydown', routeKeys, { capture: true });
  fillHooks({ openBeatmapper });
}
