// Stops setup when the Node.js on PATH is outside a range that the project or a locked npm
// package declares in `engines`, before any suite finds out.
import { readFileSync } from 'node:fs';
import { unfitPackages } from './node-engines.mjs';

const lock = JSON.parse(readFileSync(new URL('../package-lock.json', import.meta.url), 'utf8'));
const found = process.versions.node;
const unfit = unfitPackages(lock, found);
for (const { name, version, needs } of unfit) {
  console.error(`setup: Node.js ${found} is installed, but ${name} ${version} needs Node.js ${needs}`);
}
process.exitCode = unfit.length ? 1 : 0;
