// CPU time of a process's main thread from /proc, and the renderer processes of a browser this
// process launched.
import { readdirSync, readFileSync } from 'node:fs';

// Nanoseconds the main thread (the task whose id is the process id) has run on a CPU so far.
export function mainThreadNs(pid) {
  return Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ')[0]);
}

function listProcesses() {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const args = readFileSync(`/proc/${entry}/cmdline`, 'utf8').replace(/\0/g, ' ');
      found.push({ pid: Number(entry), ppid, args });
    } catch {
      // gone while listing
    }
  }
  return found;
}

// The Chromium renderer processes anywhere below this process.
export function rendererPids() {
  const all = listProcesses();
  const below = new Set([process.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of all) {
      if (!below.has(p.pid) && below.has(p.ppid)) {
        below.add(p.pid);
        grew = true;
      }
    }
  }
  return all.filter((p) => below.has(p.pid) && p.args.includes('--type=renderer')).map((p) => p.pid);
}

// The process among `pids` whose main thread runs the most while `busy()` runs, with every
// process's main-thread nanoseconds over that time.
export async function busiestWhile(pids, busy) {
  const before = pids.map(mainThreadNs);
  await busy();
  const grew = pids.map((pid, i) => mainThreadNs(pid) - before[i]);
  return { pid: pids[grew.indexOf(Math.max(...grew))], grew };
}
