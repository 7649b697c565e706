// A hand-driven timer queue in place of the global setTimeout and clearTimeout while installed
// (mock.timers of Node 18 fires cleared timers and loses re-armed ones): no timer fires until
// `tick` moves the clock past it, so a test sees every state between two timers whatever the
// machine's load.
export function manualClock() {
  const queue = new Map();
  let now = 0;
  let next = 1;
  let real = null;
  return {
    install() {
      real = { setTimeout: globalThis.setTimeout, clearTimeout: globalThis.clearTimeout };
      queue.clear();
      globalThis.setTimeout = (fn, ms = 0) => {
        queue.set(next, { at: now + ms, fn });
        return next++;
      };
      globalThis.clearTimeout = (id) => queue.delete(id);
    },
    uninstall: () => Object.assign(globalThis, real),
    // Moves the clock on by `ms`, firing the timers due by then in the order they fall due.
    tick(ms) {
      now += ms;
      const due = [...queue].filter(([, t]) => t.at <= now).sort((a, b) => a[1].at - b[1].at);
      for (const [id, t] of due) {
        queue.delete(id);
        t.fn();
      }
    },
  };
}
