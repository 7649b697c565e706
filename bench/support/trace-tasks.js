// Main-thread task time from a Chromium trace (categories toplevel, blink, blink.user_timing).
//   const trace = await browser.stopTracing(); messageTaskMs(JSON.parse(trace).traceEvents, [from, to])

const TASK = 'ThreadControllerImpl::RunTask';
const MESSAGE = 'MessagePort::Accept';

// The CPU milliseconds of the renderer main-thread tasks that delivered a MessagePort message,
// between the user-timing marks named `from` and `to` (set by the page with performance.mark),
// and how many such tasks ran.
export function messageTaskMs(events, [from, to]) {
  const markAt = (name) => events.find((e) => e.name === name && e.cat?.includes('user_timing') && e.ph !== 'M');
  const start = markAt(from);
  const end = markAt(to);
  if (!start || !end) throw new Error(`the trace lacks the marks ${from} and ${to}`);
  const main = events.find((e) => e.pid === start.pid && e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  const inWindow = (e) => e.pid === start.pid && e.tid === main.tid && e.ph === 'X' && e.ts >= start.ts && e.ts < end.ts;
  const tasks = events.filter((e) => e.name === TASK && inWindow(e)).sort((a, b) => a.ts - b.ts);
  const accepts = events.filter((e) => e.name === MESSAGE && inWindow(e)).map((e) => e.ts).sort((a, b) => a - b);
  let ms = 0;
  let count = 0;
  let next = 0;
  for (const task of tasks) {
    while (next < accepts.length && accepts[next] < task.ts) next++;
    if (next < accepts.length && accepts[next] <= task.ts + task.dur) {
      ms += (task.tdur ?? task.dur) / 1000;
      count++;
    }
  }
  return { ms, count };
}
