// The popups a track header opens: its FX button toggles the effects panel, its automation button
// opens the automation menu and a right-click the track menu. Wired once on the headers panel, so
// every header, however late it is built, has them.
import { $ } from '../ui/dom.js';
import { showMenu } from '../ui/menu.js';
import { ui } from '../ui/ui.js';
import { envMenuItems } from './automation-menu.js';
import { closeFx, openFx } from './fx-panel.js';
import { trackOfHeader } from './track-headers.js';
import { openTrackMenu } from './track-items.js';

const trackAt = (target) => trackOfHeader(target.closest('.thead'));

export function wireHeaderPopups() {
  const panel = $('#headersInner');
  panel.addEventListener('click', (event) => {
    const button = event.target.closest('.th-fx, .th-env');
    const track = button && trackAt(button);
    if (!track) return;
    if (button.classList.contains('th-env')) {
      const box = button.getBoundingClientRect();
      showMenu(box.left, box.bottom + 2, envMenuItems(track));
    } else if (ui.fxTrackId === track.id) {
      closeFx();
    } else {
      openFx(track, button);
    }
  });
  panel.addEventListener('contextmenu', (event) => {
    const track = trackAt(event.target);
    if (!track) return;
    event.preventDefault();
    openTrackMenu(track, event.clientX, event.clientY);
  });
}
