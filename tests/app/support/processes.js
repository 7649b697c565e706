// The program's processes as /proc shows them: its children (the web view's processes) and their
// resident memory.
import { readdirSync, readFileSync } from 'node:fs';

export function childProcesses(pid) {
  return readdirSync('/proc').filter((d) => /^\d+$/.test(d)).filter((d) => {
    try {
      return readFileSync(`/proc/${d}/stat`, 'utf8').split(') ')[1].split(' ')[1] === String(pid);
    } catch {
      return false;
    }
  }).map(Number);
}

export const commandName = (pid) => readFileSync(`/proc/${pid}/comm`, 'utf8').trim();

// The web view's page process of the program `pid`, or undefined while it has none.
export const webProcessOf = (pid) => childProcesses(pid).find((child) => commandName(child).startsWith('WebKitWebProces'));

const statusKiB = (pid, field) => Number(new RegExp(`${field}:\\s+(\\d+)`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);

// Resident memory now and the peak so far, in KiB.
export const residentKiB = (pid) => statusKiB(pid, 'VmRSS');
export const peakResidentKiB = (pid) => statusKiB(pid, 'VmHWM');
