// The virtual display's windows as a user sees them, through xdotool.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const pause = (seconds) => execFileSync('sleep', [String(seconds)]);
export const xdotool = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' });

// A window can take many seconds to show on a loaded machine.
const SHOW_WAIT_MS = 60000;

// A real click at page coordinates [x, y] of the window (the web view fills it).
export function clickAt(window, [x, y]) {
  xdotool('mousemove', '--window', window, String(Math.round(x)), String(Math.round(y)));
  pause(0.1);
  xdotool('click', '1');
}

// The visible window with this title, waited for; null when none shows. `except` is a window
// already answered, which may still be on screen a moment after its answer arrived.
export function visibleWindow(title, except = null) {
  const deadline = Date.now() + SHOW_WAIT_MS;
  for (;;) {
    const found = xdotool('search', '--onlyvisible', '--name', `^${title}$`);
    const window = found.status === 0 ? found.stdout.trim().split('\n').find((w) => w !== except) : undefined;
    if (window) return window;
    if (Date.now() > deadline) return null;
    pause(0.2);
  }
}

// Waits until no visible window has this title; whether that came to hold.
export function untilNoWindow(title) {
  const deadline = Date.now() + SHOW_WAIT_MS;
  while (xdotool('search', '--onlyvisible', '--name', `^${title}$`).status === 0) {
    if (Date.now() > deadline) return false;
    pause(0.2);
  }
  return true;
}

// The whole screen saved to a file of its own, for a failure's message; its path.
function screenshot() {
  const file = join(mkdtempSync(join(tmpdir(), 'sonavell-screen-')), 'screen.png');
  return spawnSync('import', ['-window', 'root', file]).status === 0 ? file : 'none taken';
}

// Whether any window, shown or not, has this title now.
export const windowExists = (title) => xdotool('search', '--name', `^${title}$`).status === 0;

// The visible window with this title, focused for the keys that follow.
export function focusWindow(title, except = null) {
  const window = visibleWindow(title, except);
  assert.ok(window, `a window titled "${title}" shows (the screen as it was: ${screenshot()})`);
  xdotool('windowfocus', '--sync', window);
  pause(0.3);
  return window;
}

// Answers the GTK file dialog titled `title` as a user would: `path` typed into its location
// field (`field` 'location', opened with Ctrl+L) or over its name field ('name'), then Return;
// Escape when `path` is null. Returns the dialog's window, for `except` of the next one.
export function answerFileDialog(title, path, { field = 'location', except = null } = {}) {
  const window = focusWindow(title, except);
  if (path === null) {
    xdotool('key', 'Escape');
    return window;
  }
  xdotool('key', field === 'location' ? 'ctrl+l' : 'ctrl+a');
  pause(0.3);
  xdotool('type', '--delay', '5', path);
  pause(0.3);
  xdotool('key', 'Return');
  return window;
}

// An add-on installer's xterm waits for Enter once done; a test closes it like a user would.
export function closeInstallerWindows() {
  const found = xdotool('search', '--class', 'xterm');
  for (const window of found.status === 0 ? found.stdout.trim().split('\n') : []) {
    const pid = Number(xdotool('getwindowpid', window).stdout.trim());
    if (pid > 0) process.kill(pid);
  }
}
