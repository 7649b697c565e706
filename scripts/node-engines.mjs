// Node.js version ranges as packages declare them in `engines` (comparators, x-ranges, ~, ^,
// hyphen ranges and ||), checked against a release version such as process.versions.node.

const OPERATOR = /^(<=|>=|<|>|=|~>?|\^)?(.*)$/;

// The numbers a version gives before its first wildcard: "18" → [18], "1.x" → [1], "*" → [].
function versionParts(text) {
  const match = /^v?(\d+|[xX*])?(?:\.(\d+|[xX*]))?(?:\.(\d+|[xX*]))?(?:[-+].*)?$/.exec(text);
  if (!match) throw new Error(`unreadable version "${text}"`);
  const parts = match.slice(1, 4).map((part) => (part === undefined || /[xX*]/.test(part) ? null : Number(part)));
  const wildcard = parts.indexOf(null);
  return wildcard < 0 ? parts : parts.slice(0, wildcard);
}

const full = (parts) => [...parts, 0, 0, 0].slice(0, 3);
// The first version past every one that begins with these parts: [1, 2] → 1.3.0.
const after = (parts) => full([...parts.slice(0, -1), parts.at(-1) + 1]);
const NOTHING = [['<', [0, 0, 0]]];

// One range element as plain bounds [operator, full version], all of which must hold.
function bounds(operator, parts) {
  const known = parts.length;
  if (known === 0) return operator === '<' || operator === '>' ? NOTHING : [];
  const exact = known === 3;
  switch (operator) {
    case '>=': return [['>=', full(parts)]];
    case '>': return [exact ? ['>', parts] : ['>=', after(parts)]];
    case '<': return [['<', full(parts)]];
    case '<=': return [exact ? ['<=', parts] : ['<', after(parts)]];
    case '~': case '~>': return [['>=', full(parts)], ['<', after(parts.slice(0, Math.min(known, 2)))]];
    case '^': {
      const leading = parts.findIndex((part) => part !== 0);
      return [['>=', full(parts)], ['<', after(leading < 0 ? parts : parts.slice(0, leading + 1))]];
    }
    default: return exact ? [['>=', parts], ['<=', parts]] : [['>=', full(parts)], ['<', after(parts)]];
  }
}

function alternativeBounds(text) {
  const hyphen = /^(\S+)\s+-\s+(\S+)$/.exec(text);
  if (hyphen) return [...bounds('>=', versionParts(hyphen[1])), ...bounds('<=', versionParts(hyphen[2]))];
  const elements = text.replace(/(<=|>=|<|>|=|~>?|\^)\s+/g, '$1').split(/\s+/).filter(Boolean);
  return elements.flatMap((element) => {
    const [, operator = '', version] = OPERATOR.exec(element);
    return bounds(operator, versionParts(version));
  });
}

const compare = (a, b) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2];
const HOLDS = { '<': (c) => c < 0, '<=': (c) => c <= 0, '>': (c) => c > 0, '>=': (c) => c >= 0 };

export function satisfies(version, range) {
  const parts = full(versionParts(version));
  return range.split('||').some((alternative) =>
    alternativeBounds(alternative.trim()).every(([operator, bound]) => HOLDS[operator](compare(parts, bound))));
}

// The locked packages (the project itself included) whose `engines.node` excludes this version.
export function unfitPackages(lock, version) {
  return Object.entries(lock.packages)
    .filter(([, entry]) => entry.engines?.node && !satisfies(version, entry.engines.node))
    .map(([path, entry]) => ({
      name: entry.name ?? (path ? path.replace(/^.*node_modules\//, '') : lock.name),
      version: entry.version,
      needs: entry.engines.node,
    }));
}
