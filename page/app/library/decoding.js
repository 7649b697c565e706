// A source's decoding and analysis on first use (source-decoding.js), after which a stem whose
// tempo it measured brings the other stems of its song into line.
import { editor } from '../arrange/model.js';
import { analyseSource, decodeSource } from './source-decoding.js';
import { syncStemGroups } from './stem-sync.js';
import { stemDir } from './stem-timing.js';

// Song folders whose stems are about to be brought into line.
const following = new Set();

// Not awaited: bringing the stems into line may need another of them decoded.
function followStems(src, wasMeasured) {
  const folder = stemDir(src);
  if (!folder || wasMeasured || src.detectedBpm == null || following.has(folder)) return;
  following.add(folder);
  setTimeout(() => {
    following.delete(folder);
    syncStemGroups([...editor.sources.values()].filter((other) => stemDir(other) === folder));
  }, 0);
}

// The decoded buffer; one decoding per source at a time.
export async function ensureDecoded(src) {
  const wasMeasured = src.detectedBpm != null;
  const buffer = await decodeSource(src);
  followStems(src, wasMeasured);
  return buffer;
}

// The source analysed; answers the decoded buffer only where it had to be decoded in the page.
export async function ensureAnalysed(src) {
  const wasMeasured = src.detectedBpm != null;
  const buffer = await analyseSource(src);
  followStems(src, wasMeasured);
  return buffer;
}
