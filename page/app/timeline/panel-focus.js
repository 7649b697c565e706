// Moving the keyboard focus to one of the window's four panels, outlined for a moment.
import { updateScrollExtent } from './scroll-extent.js';
import { $ } from '../ui/dom.js';

const PANELS = { 1: '#timeline', 2: '#libSearch', 3: '#props', 4: '#headers' };
const NEEDS_LIBRARY = new Set([2, 3]);
const LIBRARY_HEIGHT = '280px';
export const PANEL_OUTLINE_MS = 700;

const outlineTimers = new Map();

export function focusProjectPanel(n) {
  if (!Object.hasOwn(PANELS, n)) return;
  if (NEEDS_LIBRARY.has(n)) {
    document.body.classList.remove('timeline-expanded');
    $('#bottom')?.style.setProperty('--bottom-h', LIBRARY_HEIGHT);
    updateScrollExtent();
  }
  const panel = $(PANELS[n]);
  if (!panel) return;
  if (panel.tabIndex < 0) panel.tabIndex = -1;
  panel.focus({ preventScroll: true });
  panel.classList.add('panel-focused');
  clearTimeout(outlineTimers.get(panel));
  outlineTimers.set(panel, setTimeout(() => panel.classList.remove('panel-focused'), PANEL_OUTLINE_MS));
}
