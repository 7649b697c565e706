// The program's helper processes as /proc shows them: its web process, and peak memory.
import { readdirSync, readFileSync } from 'node:fs';

const statusOf = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/status`, 'utf8');
  } catch {
    return '';
  }
};
const field = (status, name) => new RegExp(`^${name}:\\s*(.*)$`, 'm').exec(status)?.[1] ?? '';

// The pids of the processes started by `parent` whose name begins with `name` (names are cut at
// 15 characters).
export function childrenNamed(parent, name) {
  return readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).filter((pid) => {
    const status = statusOf(pid);
    return field(status, 'PPid') === String(parent) && field(status, 'Name').startsWith(name.slice(0, 15));
  }).map(Number);
}

export const webProcessesOf = (parent) => childrenNamed(parent, 'WebKitWebProcess');

// The largest resident set the process has had, in bytes (0 once it is gone).
export const peakResidentBytes = (pid) => Number(/(\d+)/.exec(field(statusOf(pid), 'VmHWM'))?.[1] ?? 0) * 1024;

// The resident set now, in bytes.
export const residentBytes = (pid) => Number(/(\d+)/.exec(field(statusOf(pid), 'VmRSS'))?.[1] ?? 0) * 1024;
