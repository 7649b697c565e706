// The shortcuts overlay: static text built once, shown by "?", the Help menu and the toolbar.
import { HELP_ROWS } from './help-rows.js';
import { $ } from '../../ui/dom.js';
import { el } from '../../ui/element.js';
import { hideOwning, showOwning } from '../../ui/key-owners.js';

function buildHelp(card) {
  const body = el('tbody', {}, HELP_ROWS.map(([key, what]) => el('tr', {}, [el('td', {}, [el('kbd', { textContent: key })]), el('td', { textContent: what })])));
  card.append(
    el('h2', { textContent: 'Sonavell — shortcuts' }),
    el('p', { className: 'muted', textContent: 'Shortcuts do not run while you type in a text field. Every tool is in the menu bar at the top. Clip, Vocal, AI and Tempo work on the clip you have selected; you can also right-click a clip for the same tools.' }),
    el('p', { className: 'muted', textContent: 'Default shortcuts are listed below. See Help → Navigation and keyboard shortcuts for your current assignments and to change them.' }),
    el('table', { className: 'help-table' }, [body]),
    el('p', {}, [el('b', { textContent: 'Beat matching:' }), " every file's tempo is detected automatically. The first file you drop sets the project tempo; every other file is stretched to match it. Select a clip to fix a wrong BPM (use ×2 / ÷2 if it's off by double) or turn matching off for that file."]),
    el('button', { id: 'btnHelpClose', type: 'button', className: 'primary', textContent: 'Got it' }),
  );
  card.querySelector('#btnHelpClose').addEventListener('click', hideHelp);
}

export function showHelp() {
  const help = $('#help');
  const card = help.querySelector('.help-card');
  if (!card.childElementCount) buildHelp(card);
  showOwning(help, helpKeys);
}

export function hideHelp() {
  hideOwning($('#help'));
}

// Escape or "?" hides the overlay.
function helpKeys(e) {
  if (e.key !== 'Escape' && e.key !== '?') return false;
  e.preventDefault();
  hideHelp();
  return true;
}

export function wireHelp() {
  const help = $('#help');
  help?.addEventListener('click', (e) => {
    if (e.target === help) hideHelp();
  });
}
