// Builds an element: properties (className, textContent, title, type…), attributes through
// `attrs`, and children (elements or texts, set as text).
export function el(tag, props = {}, children = []) {
  const node = document.createElement(tag);
  const { attrs, ...rest } = props;
  Object.assign(node, rest);
  for (const [name, value] of Object.entries(attrs ?? {})) node.setAttribute(name, value);
  node.append(...children);
  return node;
}
