// Find a tool's list: every menu bar item as a tool with its path, key and, when it cannot be
// used now, the reason; and the matching and scoring of a query.
import { editor, state } from '../arrange/model.js';
import { clipTempoItems } from './clip-items.js';
import { menuShortcut } from './keys/combos.js';
import { MENUBAR, PICK_CLIP } from './menubar-menus.js';

const CLIP_MENUS = new Set(['Clip', 'Vocal', 'AI']);
const NOT_NOW = 'not available right now';
const PICK_FIRST = 'select a clip first';

function walk(items, path, menu, borrowed, tools) {
  for (const item of items) {
    if (item === '-') continue;
    if (item.sub) {
      walk(item.sub, [...path, item.label], menu, borrowed, tools);
      continue;
    }
    let why = '';
    if (item.disabled) why = NOT_NOW;
    else if (borrowed && CLIP_MENUS.has(menu)) why = PICK_FIRST;
    tools.push({ path: path.join(' › '), label: item.label, key: menuShortcut(item.key), run: item.run, why, menu });
  }
}

// With nothing selected the first clip is selected while the menus are built, so the clip
// menus list their tools; the selection is put back exactly, also on failure.
export function toolList() {
  const saved = [...editor.selection];
  const borrowed = saved.length === 0 && state.clips.length > 0 ? state.clips[0] : null;
  if (borrowed) editor.selection.add(borrowed.id);
  try {
    const tools = [];
    for (const [name, build] of MENUBAR) walk(build(), [name], name, !!borrowed, tools);
    if (borrowed) {
      const tempoLabels = new Set(clipTempoItems(borrowed).map((item) => item.label));
      for (const tool of tools) if (tool.menu === 'Tempo' && tempoLabels.has(tool.label)) tool.why = PICK_FIRST;
    }
    return tools.filter((tool) => tool.label !== PICK_CLIP.label);
  } finally {
    editor.selection.clear();
    for (const id of saved) editor.selection.add(id);
  }
}
