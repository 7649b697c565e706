// The common follow-up of every edit: panels, library rows and the timeline catch up with the
// arrangement, and what is playing is rebuilt so the change is heard at once.
import { hooks } from '../hooks.js';
import { editor, state } from './model.js';

export function afterEdit() {
  hooks.updateScrollExtent();
  hooks.renderProps();
  hooks.refreshLibRows();
  hooks.showEmptyHint(state.clips.length === 0);
  hooks.redraw();
  if (editor.playing) hooks.restartPlayback();
}
