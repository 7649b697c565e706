// The one menu engine of the page: a list of items shown in stacked floating panels, one per
// submenu level, opened by hovering. Items: "-" for a separator, or {label, run | sub, key,
// checked, disabled, icon}. Whoever shows a menu may be told when it goes. While one is open,
// Escape closes it and goes no further.
import { hooks } from '../hooks.js';
import { $ } from './dom.js';
import { closesOn, ownKeys, releaseKeys } from './key-owners.js';

const EDGE_PX = 4;
const SUB_GAP_PX = 2;
const BASE_Z = 50;

export const menuLevels = [];
let closerInstalled = false;
let onGone = null;

function menuLevel(n) {
  if (!menuLevels.length) menuLevels.push($('#ctxMenu'), $('#ctxSub'));
  while (menuLevels.length <= n) {
    const panel = document.createElement('div');
    panel.className = 'ctxDeep';
    panel.hidden = true;
    panel.style.zIndex = String(BASE_Z + menuLevels.length);
    document.body.appendChild(panel);
    menuLevels.push(panel);
  }
  return menuLevels[n];
}

function hideFrom(n) {
  for (let i = n; i < menuLevels.length; i++) menuLevels[i].hidden = true;
}

function shortcutText(key) {
  if (!key) return '';
  return hooks.menuShortcut(key);
}

function openSub(row, items, n) {
  const panel = menuLevel(n);
  hideFrom(n + 1);
  fillMenu(panel, items, n);
  panel.hidden = false;
  const box = row.getBoundingClientRect();
  const w = panel.offsetWidth;
  const h = panel.offsetHeight;
  const fitsRight = box.right + w + EDGE_PX <= window.innerWidth;
  panel.style.left = `${fitsRight ? box.right + SUB_GAP_PX : box.left - w - SUB_GAP_PX}px`;
  panel.style.top = `${Math.max(EDGE_PX, Math.min(box.top - EDGE_PX, window.innerHeight - h - EDGE_PX))}px`;
}

function menuRow(item, level) {
  const row = document.createElement('div');
  row.className = 'item';
  row.classList.toggle('checked', !!item.checked);
  row.classList.toggle('disabled', !!item.disabled);
  if (item.icon) {
    const icon = document.createElement('span');
    icon.className = 'icon';
    // Icons are drawings made by the page itself, never text from outside.
    icon.innerHTML = item.icon;
    row.appendChild(icon);
  }
  const label = document.createElement('span');
  label.className = 'text';
  label.textContent = item.label;
  const key = document.createElement('span');
  key.className = item.sub ? 'arrow' : 'key';
  key.textContent = item.sub ? '▸' : shortcutText(item.key);
  row.append(label, key);
  row.addEventListener('mouseenter', () => {
    if (item.sub && !item.disabled) openSub(row, item.sub, level + 1);
    else hideFrom(level + 1);
  });
  row.addEventListener('click', () => {
    if (item.disabled) return;
    if (item.sub) {
      openSub(row, item.sub, level + 1);
      return;
    }
    hideMenu();
    item.run();
  });
  return row;
}

export function fillMenu(el, items, level = 0) {
  el.replaceChildren();
  for (const item of items) {
    if (item === '-') {
      const sep = document.createElement('div');
      sep.className = 'sep';
      el.appendChild(sep);
    } else {
      el.appendChild(menuRow(item, level));
    }
  }
}

function installCloser() {
  if (closerInstalled) return;
  closerInstalled = true;
  window.addEventListener('mousedown', (e) => {
    // The menu bar's buttons open and close their menus themselves.
    if (e.target.closest?.('#menubar')) return;
    if (!menuLevels.some((panel) => !panel.hidden && panel.contains(e.target))) hideMenu();
  }, true);
}

function menuGone() {
  const gone = onGone;
  onGone = null;
  gone?.();
}

export function showMenu(x, y, items, gone = null) {
  installCloser();
  menuGone();
  onGone = gone;
  const panel = menuLevel(0);
  hideFrom(1);
  fillMenu(panel, items, 0);
  panel.hidden = false;
  const left = Math.min(x, window.innerWidth - panel.offsetWidth - EDGE_PX);
  const top = Math.min(y, window.innerHeight - panel.offsetHeight - EDGE_PX);
  panel.style.left = `${Math.max(EDGE_PX, left)}px`;
  panel.style.top = `${Math.max(EDGE_PX, top)}px`;
  ownKeys('menu', closesOn(hideMenu), { modal: false });
}

export function hideMenu() {
  hideFrom(0);
  releaseKeys('menu');
  menuGone();
}
