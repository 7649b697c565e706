// Reads the output of ./test and prints each failing test with its message, one per line:
// the node:test leaves that failed (not the suites and files around them) and ctest's failures.
// Usage: node scripts/failed-tests.mjs LOG
import { readFileSync } from 'node:fs';

const LEAF_FAILURES = new Set(['testCodeFailure', 'testTimeoutFailure', 'hookFailure', 'uncaughtException', 'unhandledRejection']);

// A YAML block scalar: the lines below `at` indented deeper than it, joined and cut short.
function blockText(lines, at) {
  const depth = lines[at].search(/\S/);
  const parts = [];
  for (let k = at + 1; k < lines.length && (lines[k].trim() === '' || lines[k].search(/\S/) > depth); k++) {
    if (lines[k].trim()) parts.push(lines[k].trim());
  }
  const text = parts.join(' ');
  return text.length > 300 ? `${text.slice(0, 300)}…` : text;
}

export function failedTests(text) {
  const lines = text.split('\n');
  const failures = [];
  let suite = '';
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const heading = /^=== (.+)$/.exec(line);
    if (heading) suite = heading[1];
    const notOk = /^(\s*)not ok \d+ - (.+)$/.exec(line);
    if (notOk) {
      const indent = notOk[1];
      let type = '';
      let message = '';
      let location = '';
      for (let j = i + 1; j < lines.length && !lines[j].startsWith(`${indent}  ...`); j++) {
        const field = /^\s*(failureType|error|location): (.*)$/.exec(lines[j]);
        if (!field) continue;
        const value = field[2].replace(/^'|'$/g, '');
        if (field[1] === 'failureType') type = value;
        else if (field[1] === 'location') location = value;
        else message = value === '|-' ? blockText(lines, j) : value;
      }
      if (LEAF_FAILURES.has(type)) failures.push({ suite, name: notOk[2], location, message });
    }
    const ctest = /^\s*\d+ - (\S+) \((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception)\)/.exec(line);
    if (ctest) failures.push({ suite, name: ctest[1], location: '', message: ctest[2] });
  }
  return failures;
}

if (process.argv[2]) {
  for (const { suite, name, location, message } of failedTests(readFileSync(process.argv[2], 'utf8'))) {
    console.log(`${suite} | ${name} | ${location} | ${message}`);
  }
}
