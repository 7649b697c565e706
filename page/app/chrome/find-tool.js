// Find a tool (Ctrl+K): type a few words, pick a menu item, run it.
import { toast } from '../ui/feedback.js';
import { toolList } from './find-list.js';
import { findMatches } from './find-match.js';
import { $ } from '../ui/dom.js';
import { el } from '../ui/element.js';
import { closesOn, hideOwning, showOwning } from '../ui/key-owners.js';

export const find = { findItems: [], findShown: [], findAt: 0, lastQuery: '' };

function buildFind(card) {
  const input = el('input', { id: 'findInput', type: 'text', placeholder: 'Find a tool…', attrs: { 'aria-label': 'Find a tool', autocomplete: 'off' } });
  card.append(el('h2', { textContent: 'Find a tool' }), input, el('div', { id: 'findList', attrs: { role: 'listbox' } }));
  input.addEventListener('input', () => renderFind());
  input.addEventListener('keydown', findKey);
  const dlg = $('#findDlg');
  dlg.addEventListener('mousedown', (e) => {
    if (e.target === dlg) closeFind();
  });
}

function findKey(e) {
  e.stopPropagation();
  if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    e.preventDefault();
    const step = e.key === 'ArrowDown' ? 1 : -1;
    find.findAt = Math.max(0, Math.min(find.findShown.length - 1, find.findAt + step));
    renderFind();
  } else if (e.key === 'Enter') {
    e.preventDefault();
    runFind(find.findAt);
  } else if (e.key === 'Escape') {
    e.preventDefault();
    closeFind();
  }
}

function findRow(tool, i) {
  const where = tool.why ? `${tool.path} — ${tool.why}` : tool.path;
  const row = el('div', { className: 'find-row', attrs: { role: 'option' } }, [
    el('span', { className: 'find-label', textContent: tool.label }),
    el('span', { className: 'find-path', textContent: where }),
    el('kbd', { textContent: tool.key }),
  ]);
  row.classList.toggle('off', !!tool.why);
  row.classList.toggle('on', i === find.findAt);
  row.addEventListener('mouseenter', () => {
    if (find.findAt === i) return;
    find.findAt = i;
    renderFind();
  });
  row.addEventListener('click', () => runFind(i));
  return row;
}

export function renderFind() {
  const query = $('#findInput').value;
  if (query !== find.lastQuery || !query.trim()) find.findAt = 0;
  find.lastQuery = query;
  find.findShown = findMatches(find.findItems, query);
  find.findAt = Math.max(0, Math.min(find.findAt, find.findShown.length - 1));
  const list = $('#findList');
  if (!find.findShown.length) {
    list.replaceChildren(el('div', { className: 'find-empty', textContent: 'No tool by that name. Try another word, like "tempo" or "vocal".' }));
    return;
  }
  list.replaceChildren(...find.findShown.map(findRow));
  list.children[find.findAt]?.scrollIntoView?.({ block: 'nearest' });
}

export function openFind() {
  const card = $('#findDlg .help-card');
  if (!card.querySelector('#findInput')) buildFind(card);
  find.findItems = toolList();
  // Its field takes its own keys; with the focus elsewhere in it, these still work.
  showOwning($('#findDlg'), closesOn(closeFind, () => runFind(find.findAt)));
  $('#findInput').value = '';
  find.lastQuery = '';
  renderFind();
  $('#findInput').focus();
}

export function closeFind() {
  hideOwning($('#findDlg'));
  $('#timeline')?.focus({ preventScroll: true });
}

export function runFind(i) {
  const tool = find.findShown[i];
  if (!tool) return;
  if (tool.why) {
    toast(`${tool.label}: ${tool.why}`);
    return;
  }
  closeFind();
  tool.run();
}
