// The menu bar: one button per menu. A press opens its menu (built now) under the button, a
// second press closes it, and while one is open hovering another button opens that one.
import { MENUBAR } from './menubar-menus.js';
import { menubarButtons as buttons } from './menubar-buttons.js';
import { hideMenu, menuLevels, showMenu } from '../ui/menu.js';
import { $ } from '../ui/dom.js';
import { el } from '../ui/element.js';

let openName = null;

export function markMenubar(button) {
  for (const b of buttons.values()) b.classList.toggle('open', b === button);
  openName = button ? button.textContent : null;
}

export function openMenubar(button) {
  const items = MENUBAR.get(button.textContent)();
  const box = button.getBoundingClientRect();
  showMenu(box.left, box.bottom, items, () => markMenubar(null));
  markMenubar(button);
}

const menuShown = () => openName !== null && menuLevels[0] && !menuLevels[0].hidden;

export function buildMenuBar() {
  const bar = $('#menubar');
  if (!bar) return;
  bar.replaceChildren();
  buttons.clear();
  for (const name of MENUBAR.keys()) {
    const button = el('button', { type: 'button', textContent: name, className: 'menubar-item' });
    button.addEventListener('mousedown', (e) => {
      e.stopPropagation();
      e.preventDefault();
      if (menuShown() && openName === name) hideMenu();
      else openMenubar(button);
    });
    button.addEventListener('mouseenter', () => {
      if (menuShown() && openName !== name) openMenubar(button);
    });
    buttons.set(name, button);
    bar.append(button);
  }
}
