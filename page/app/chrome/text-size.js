// The window's text size: the web view's page zoom, so text, buttons and waveforms grow
// together. Remembered under "corvessa:zoom" and applied at start.
import { toast } from '../ui/feedback.js';

export const TEXT_SIZES = [[1, 'Normal'], [1.15, 'Large'], [1.3, 'Larger'], [1.5, 'Largest']];
const ZOOM_KEY = 'corvessa:zoom';

export const textSize = { textZoom: storedZoom() };

function storedZoom() {
  try {
    const z = Number(globalThis.localStorage?.getItem(ZOOM_KEY));
    return z > 0 ? z : 1;
  } catch {
    return 1;
  }
}

export const sizeName = (z) => TEXT_SIZES.find(([f]) => Math.abs(f - z) < 0.01)?.[1] ?? `${Math.round(z * 100)}%`;

export async function setTextZoom(z, save = true) {
  try {
    await globalThis.__SHELL__.webview.getCurrent().setZoom(z);
  } catch {
    if (save) toast('Text size works in the desktop app (in a browser, use the browser\'s own zoom)');
    return;
  }
  textSize.textZoom = z;
  document.documentElement.style.setProperty('--text-zoom', String(z));
  if (!save) return;
  try {
    localStorage.setItem(ZOOM_KEY, String(z));
  } catch {
    // not remembered
  }
  toast(`Text size: ${sizeName(z)}`);
}

export function restoreTextSize() {
  const z = storedZoom();
  if (z !== 1) setTextZoom(z, false);
}
