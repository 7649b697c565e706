// Children of an element record: elements, or texts as {text}.
function withChildren(node) {
  node.children = [];
  node.append = (...items) => {
    for (const item of items) node.children.push(typeof item === 'string' ? { text: item } : item);
  };
  node.replaceChildren = (...items) => {
    node.children = [];
    node.append(...items);
  };
  return node;
}

const textOf = (node) => node.children.map((child) => ('text' in child ? child.text : child.textContent)).join('');

// An element made by the page: its text is its children's.
function createdElement(tag) {
  return withChildren({
    tagName: tag.toUpperCase(), className: '', type: '', hidden: false, onclick: null, attributes: {},
    get textContent() { return textOf(this); },
    set textContent(value) { this.replaceChildren(String(value)); },
    setAttribute(name, value) { this.attributes[name] = String(value); },
    focus() { globalThis.document.activeElement = this; },
    click() { return this.onclick?.(); },
  });
}

// A page of plain element records for Node: every selector answers its own element, and each
// remembers every text it showed (the status line and message strip also under their names).
export function installDomFakes() {
  const elements = new Map();
  const shown = { status: [], toast: [], texts: new Map() };
  const element = (selector) => {
    if (!elements.has(selector)) {
      const classes = new Set();
      let text = '';
      elements.set(selector, withChildren({
        hidden: false, value: '', title: '', onclick: null, disabled: false, style: {}, attributes: {},
        setAttribute(name, value) { this.attributes[name] = String(value); },
        get textContent() { return text; },
        set textContent(value) {
          text = value;
          if (!shown.texts.has(selector)) shown.texts.set(selector, []);
          shown.texts.get(selector).push(value);
          if (selector === '#status') shown.status.push(value);
          if (selector === '#toast') shown.toast.push(value);
        },
        classList: {
          add: (c) => classes.add(c), remove: (c) => classes.delete(c), contains: (c) => classes.has(c),
          toggle: (c, on = !classes.has(c)) => (on ? classes.add(c) : classes.delete(c)),
        },
        focus() { globalThis.document.activeElement = this; },
        click() { return this.onclick?.(); },
      }));
    }
    return elements.get(selector);
  };
  globalThis.document = { title: '', querySelector: element, activeElement: null, createElement: createdElement, body: element('body') };
  const storage = new Map();
  globalThis.localStorage = {
    getItem: (key) => (storage.has(key) ? storage.get(key) : null),
    setItem: (key, value) => storage.set(key, String(value)),
    removeItem: (key) => storage.delete(key),
  };
  return { element, shown, storage };
}
