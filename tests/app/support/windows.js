// The virtual display's windows as a user sees them, through xdotool.
import { execFileSync, spawnSync } from 'node:child_process';

export const pause = (seconds) => execFileSync('sleep', [String(seconds)]);
export const xdotool = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' });

// The visible window with this title, waited for up to 10 s; null when none shows.
export function visibleWindow(title) {
  for (let i = 0; i < 50; i++) {
    const found = xdotool('search', '--onlyvisible', '--name', `^${title}$`);
    if (found.status === 0) return found.stdout.trim().split('\n')[0];
    pause(0.2);
  }
  return null;
}

// Whether any window, shown or not, has this title now.
export const windowExists = (title) => xdotool('search', '--name', `^${title}$`).status === 0;

// An add-on installer's xterm waits for Enter once done; a test closes it like a user would.
export function closeInstallerWindows() {
  const found = xdotool('search', '--class', 'xterm');
  for (const window of found.status === 0 ? found.stdout.trim().split('\n') : []) {
    const pid = Number(xdotool('getwindowpid', window).stdout.trim());
    if (pid > 0) process.kill(pid);
  }
}
