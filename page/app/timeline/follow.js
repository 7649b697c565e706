// Follow: whether the view keeps the playing position on screen. Browsing turns it off for the
// running program only; the Follow box also stores it.
import { hooks } from '../hooks.js';
import { editor } from '../arrange/model.js';
import { view } from '../ui/view.js';
import { $ } from '../ui/dom.js';
import { projectCursorBeat, revealBeat } from './cursor.js';

export function setFollow(on) {
  view.followPlayhead = on;
  const box = $('#navFollow');
  if (box) box.checked = on;
}

export function stopFollowWhilePlaying() {
  if (editor.playing && view.followPlayhead) setFollow(false);
}

export function chooseFollow(on) {
  setFollow(on);
  hooks.storeNavigationFollow(on);
  if (on) revealBeat(projectCursorBeat());
}
