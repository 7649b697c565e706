// The desktop program's list of the last projects opened or saved, newest first.
export const RECENT_KEY = 'corvessa:recent';
export const RECENT_MAX = 10;

export function recentProjects() {
  try {
    const list = JSON.parse(localStorage.getItem(RECENT_KEY) ?? '[]');
    return Array.isArray(list) ? list.filter((entry) => entry && typeof entry.path === 'string' && entry.path) : [];
  } catch {
    return [];
  }
}

export function saveRecents(list) {
  try {
    localStorage.setItem(RECENT_KEY, JSON.stringify(list.slice(0, RECENT_MAX)));
  } catch {
    // storage full or blocked: the list is only a convenience
  }
}

export function addRecent(path) {
  const lower = path.toLowerCase();
  saveRecents([{ path, at: Date.now() }, ...recentProjects().filter((e) => e.path.toLowerCase() !== lower)]);
}

export function removeRecent(path) {
  saveRecents(recentProjects().filter((entry) => entry.path !== path));
}

// "Music\Sets" for /home/me/Music/Sets/Mix.corvessa.
export function recentPlace(path) {
  const parts = path.split(/[\\/]/).filter(Boolean);
  return parts.slice(-3, -1).join('\\');
}
