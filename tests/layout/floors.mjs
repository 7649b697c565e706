// The host's folders are floors: a file includes headers of its own folder and of the floors below
// it, never of one above. A single order for all folders also keeps the folder graph free of
// cycles. Run as `node floors.mjs SRC_DIR`: prints each offending include and exits 1.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

// From the bottom floor to the top one.
export const FLOORS = ['host', 'files', 'addons', 'stems', 'voice', 'midi', 'shell', 'main'];

const INCLUDE = /^\s*#\s*include\s*"([^"/]+)\/[^"]*"/;
const SOURCE = /\.(h|cpp)$/;

function sourceFiles(folder) {
  return readdirSync(folder, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile() && SOURCE.test(entry.name))
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name));
}

// One line per breach of the order: a folder of srcDir that is no floor, a floor without its
// folder, or an include of a higher floor's header.
export function floorViolations(srcDir) {
  const folders = readdirSync(srcDir, { withFileTypes: true })
    .filter((entry) => entry.isDirectory())
    .map((entry) => entry.name);
  const problems = [];
  for (const folder of folders) {
    if (!FLOORS.includes(folder)) problems.push(`src/${folder}/ is not among the floors`);
  }
  for (const floor of FLOORS) {
    if (!folders.includes(floor)) problems.push(`the floor ${floor} has no folder src/${floor}/`);
  }
  for (const file of sourceFiles(srcDir)) {
    const path = relative(srcDir, file);
    const own = FLOORS.indexOf(path.split(sep)[0]);
    if (own < 0) continue;
    readFileSync(file, 'utf8')
      .split('\n')
      .forEach((line, index) => {
        const floor = FLOORS.indexOf(line.match(INCLUDE)?.[1]);
        if (floor <= own) return;  // also a path of another library, which is no floor
        const where = `src/${path}:${index + 1}`;
        problems.push(`${where}: ${FLOORS[own]} includes the higher ${FLOORS[floor]}`);
      });
  }
  return problems;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const problems = floorViolations(process.argv[2]);
  for (const problem of problems) console.error(problem);
  if (problems.length > 0) {
    console.error(`floors from the bottom: ${FLOORS.join(', ')}`);
    process.exit(1);
  }
}
