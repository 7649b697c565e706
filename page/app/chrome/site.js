// The product's addresses. The desktop program hands its own (which a test may point at a
// local server) through the page API; a plain browser uses the published ones.
const PUBLISHED = Object.freeze({
  root: 'https://sonavell.app',
  donate: 'https://sonavell.app/donate.html',
  domain: 'sonavell.app',
  supportEmail: 'support@sonavell.app',
});

export function site() {
  return globalThis.__SHELL__?.site ?? PUBLISHED;
}

export const siteUrl = (file = '') => `${site().root}/${file}`;
