// Saving audio the program made below the stems root: through the host in the desktop app,
// through the local helper server's media endpoint in a browser. Answers the saved file's path.
import { desktop } from '../../desktop.js';

export async function saveMedia(kind, name, blob) {
  if (desktop) return desktop.stems.saveMedia(kind, name, blob);
  const query = new URLSearchParams({ kind, name });
  const response = await fetch(`api/media?${query}`, { method: 'POST', body: blob });
  if (!response.ok) throw new Error('could not save');
  return (await response.json()).path;
}
