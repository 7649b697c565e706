// The program's processes as /proc shows them: its children (the web view's processes) and their
// resident memory.
import { readdirSync, readFileSync } from 'node:fs';

const statusOf = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/status`, 'utf8');
  } catch {
    return '';
  }
};
const field = (status, name) => new RegExp(`^${name}:\\s*(.*)$`, 'm').exec(status)?.[1] ?? '';

export const childProcesses = (pid) => readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))
  .filter((child) => field(statusOf(child), 'PPid') === String(pid)).map(Number);

// The command name (cut at 15 characters by the kernel).
export const commandName = (pid) => field(statusOf(pid), 'Name');

export const webProcessesOf = (pid) => childProcesses(pid).filter((child) => commandName(child).startsWith('WebKitWebProces'));

// The web view's page process of the program `pid`, or undefined while it has none.
export const webProcessOf = (pid) => webProcessesOf(pid)[0];

const statusKiB = (pid, name) => Number(/(\d+)/.exec(field(statusOf(pid), name))?.[1] ?? 0);

// Resident memory now and the largest it has been, in KiB and in bytes (0 once the process is gone).
export const residentKiB = (pid) => statusKiB(pid, 'VmRSS');
export const peakResidentKiB = (pid) => statusKiB(pid, 'VmHWM');
export const residentBytes = (pid) => residentKiB(pid) * 1024;
export const peakResidentBytes = (pid) => peakResidentKiB(pid) * 1024;
