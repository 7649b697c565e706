// The Beatmapper, the last part of the page: its dialog and mouse (its keys come through the
// key dispatcher's "beats" context).
import { wireBeatmapperDialog } from './app/beatmapper/dialog.js';
import { wireBeatmapperMouse } from './app/beatmapper/mouse.js';

export function wireBeatmapper() {
  wireBeatmapperDialog();
  wireBeatmapperMouse();
}
