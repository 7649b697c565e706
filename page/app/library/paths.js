// Path pieces for the disk paths of the desktop program and the library's "/"-separated paths.

const LAST_SEPARATOR = /[\\/](?=[^\\/]*$)/;

// Everything before the last slash or backslash ('' when there is none).
export function dirOf(path) {
  const match = LAST_SEPARATOR.exec(path);
  return match ? path.slice(0, match.index) : '';
}

export function baseOf(path) {
  const match = LAST_SEPARATOR.exec(path);
  return match ? path.slice(match.index + 1) : path;
}

export const hasSeparator = (path) => /[\\/]/.test(path);

// A drive letter with a colon and a separator, a leading slash, or a network path.
export function isAbsPath(path) {
  return typeof path === 'string' && /^(?:[A-Za-z]:[\\/]|\/|\\\\)/.test(path);
}
