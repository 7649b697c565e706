// Runs a script that the host injects (page/shell/) as the host does: the file's one function,
// called with the run's settings, here over stand-ins for the page's globals.
import { readFileSync } from 'node:fs';

export function runHostScript(file, settings, globals) {
  const source = readFileSync(new URL(`../../../page/shell/${file}`, import.meta.url), 'utf8');
  const names = Object.keys(globals);
  new Function(...names, `(${source}\n)(${JSON.stringify(settings)});`)(...Object.values(globals));
}
