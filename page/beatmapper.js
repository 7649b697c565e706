// The Beatmapper, the last part of the page: its dialog and mouse (its keys come through the
// key dispatcher's "beats" context), and the hook through which the panels and menus open it.
import { fillHooks } from './app/hooks.js';
import { openBeatmapper, wireBeatmapperDialog } from './app/chrome/beatmapper-dialog.js';
import { wireBeatmapperMouse } from './app/chrome/beatmapper-mouse.js';

export function wireBeatmapper() {
  wireBeatmapperDialog();
  wireBeatmapperMouse();
  fillHooks({ openBeatmapper });
}
