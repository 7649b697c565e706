// Find a tool's matching: every word of the query in the label or path; tools whose label
// begins with the query first, then those containing it, then path matches; tools that cannot
// be used now a half step lower. Equal scores keep menu order.
export const FIND_LIMIT = 60;

export function findMatches(tools, text) {
  const q = text.trim().toLowerCase();
  const words = q.split(/\s+/).filter(Boolean);
  const scored = [];
  tools.forEach((tool, order) => {
    const label = tool.label.toLowerCase();
    const path = tool.path.toLowerCase();
    if (!words.every((w) => label.includes(w) || path.includes(w))) return;
    let score = label.startsWith(q) ? 3 : label.includes(q) ? 2 : 1;
    if (tool.why) score -= 0.5;
    scored.push({ tool, score, order });
  });
  scored.sort((a, b) => b.score - a.score || a.order - b.order);
  return scored.slice(0, FIND_LIMIT).map((s) => s.tool);
}
