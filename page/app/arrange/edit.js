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

// The follow-up of an edit that changed the tracks themselves: their headers as well.
export function afterTrackEdit() {
  hooks.renderHeaders();
  afterEdit();
}

// The follow-up of replacing the whole arrangement (a project opened, a new one started): every
// header, every clip's stretched copy and the navigation bar as well.
export function afterReplace() {
  hooks.requestAllStretches();
  hooks.updateNavigation();
  afterTrackEdit();
}
