// The menu bar's buttons by menu name, so that a menu's item can open its list under them.
export const menubarButtons = new Map();

export function menubarRect(name) {
  return menubarButtons.get(name)?.getBoundingClientRect() ?? null;
}
