// The first page element matching a selector (looked up at call time, never at import).
export const $ = (selector) => document.querySelector(selector);

// Writes that skip an unchanged value, so refreshing a list in place costs nothing where nothing
// changed.
export function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

export function setTitle(node, text) {
  if (node.title !== text) node.title = text;
}

export function setClass(node, name, on) {
  if (node.classList.contains(name) !== on) node.classList.toggle(name, on);
}
