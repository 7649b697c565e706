// The page's one way to stems and generated media: the bridge's stems group in the desktop
// program, the local helper server's requests in a plain browser (never answered from a cache).
import { desktop } from '../../desktop.js';

const enc = encodeURIComponent;
const fresh = { cache: 'no-store' };
const post = (body) => ({ method: 'POST', body, cache: 'no-store' });
const query = (fields) => Object.entries(fields).map(([key, value]) => `${key}=${enc(value)}`).join('&');

const helperStemsApi = {
  status: async () => {
    const reply = await fetch('api/stems/status', fresh);
    if (!reply.ok) throw new Error(`${reply.status} ${reply.statusText}`.trim());
    return reply.json();
  },
  separate: async (blob, mode, name, format = 'wav', again = false) => {
    const reply = await fetch(`api/stems/separate?${query({ mode, format, fresh: again ? 1 : 0, name })}`, post(blob));
    const answer = await reply.json().catch(() => ({}));
    if (!reply.ok) throw new Error(answer?.error || 'request failed');
    return answer;
  },
  lookup: async (digest, mode, name, format) => {
    const reply = await fetch(`api/stems/lookup?${query({ digest, mode, format, name })}`, fresh);
    return reply.ok ? reply.json() : null;
  },
  job: async (id) => (await fetch(`api/stems/job/${id}`, fresh)).json(),
  file: async (id, stem) => (await fetch(`api/stems/file/${id}/${stem}`, fresh)).blob(),
  byPath: async (path) => {
    try {
      const reply = await fetch(`api/stemfile?${query({ path })}`, fresh);
      return reply.ok ? await reply.blob() : null;
    } catch {
      return null;
    }
  },
  saveMedia: async (kind, name, blob) => {
    const reply = await fetch(`api/media?${query({ kind, name })}`, post(blob));
    if (!reply.ok) throw new Error('could not save');
    return (await reply.json()).path;
  },
};

export const stemsApi = desktop ? desktop.stems : helperStemsApi;

// A failure as the user reads it: host failures arrive as the message string itself.
export const failureText = (error) => String(error?.message ?? error);
