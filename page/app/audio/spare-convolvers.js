// Convolvers made ahead of the next start of playback. Making one is the dearest part of a start
// (the engine transforms the whole impulse then: some 30 ms for 2.5 s at 48 kHz), so a live graph
// takes one made ahead where there is one, and a while after, one a task, as many of each size are
// made again as the latest graph holds: a restart, a seek or the next Play finds them ready. A
// spare has never been fed, so it sounds as a new one does.
import { impulse, sizeKey } from './impulse.js';

const RESTOCK_DELAY_MS = 300;

// The spares by size key, and what the latest graph holds: by size key, its size and count.
const stock = { ctx: null, spares: new Map(), wanted: new Map(), timer: null };

export function freshConvolver(ctx, size) {
  const node = ctx.createConvolver();
  node.buffer = impulse(ctx, size);
  return node;
}

// Makes one spare the latest graph lacks, and comes again for the next; drops the spares of sizes
// it does not hold.
function restock() {
  stock.timer = null;
  for (const key of stock.spares.keys()) if (!stock.wanted.has(key)) stock.spares.delete(key);
  for (const [key, { size, count }] of stock.wanted) {
    const kept = stock.spares.get(key) ?? [];
    stock.spares.set(key, kept);
    if (kept.length < count) {
      kept.push(freshConvolver(stock.ctx, size));
      stock.timer = setTimeout(restock);
      return;
    }
  }
}

// A convolver with the impulse of `size` for a graph on `ctx`; `held`, the graph's own map,
// counts the graph's convolvers by size.
export function takeConvolver(ctx, size, held) {
  if (stock.ctx !== ctx) Object.assign(stock, { ctx, spares: new Map() });
  const key = sizeKey(size);
  const entry = held.get(key) ?? { size, count: 0 };
  entry.count++;
  held.set(key, entry);
  stock.wanted = held;
  clearTimeout(stock.timer);
  stock.timer = setTimeout(restock, RESTOCK_DELAY_MS);
  return stock.spares.get(key)?.pop() ?? freshConvolver(ctx, size);
}
