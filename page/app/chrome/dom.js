// The first page element matching a selector (looked up at call time, never at import).
export const $ = (selector) => document.querySelector(selector);
