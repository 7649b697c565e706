// The library's background analysis: every file without tempo or key is decoded and analysed,
// one at a time, 10 ms apart so that the page stays responsive; a file nobody plays or previews
// is analysed without keeping its decoded audio. A newer run
// makes every older one stop before its next file.
import { editor } from '../arrange/model.js';
import { setStatus } from '../ui/feedback.js';
import { updateLibRow } from './library-panel.js';
import { DSP } from '../../dsp.js';
import { saveCache } from './analysis-cache.js';
import { ensureAnalysed, ensureDecoded } from './decoding.js';
import { isPreviewed, isUsed } from './source-use.js';

const PAUSE_MS = 10;

export const libraryAnalysis = { analyzeGen: 0 };

const needsAnalysis = (src) => (!src.analyzed || !('key' in src)) && !src.error && !!src.file;

export function analysisWorkList() {
  return editor.libOrder.map((id) => editor.sources.get(id)).filter((src) => src && needsAnalysis(src));
}

const channelsOf = (buffer) => Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c));

// Sets the key of a decoded source whose key is still absent (null when it has none); true when
// it did, so that the caller writes the analysis cache.
export function detectSourceKey(src) {
  if ('key' in src || !src.buffer) return false;
  src.key = DSP.detectKey(channelsOf(src.buffer), src.buffer.sampleRate);
  return true;
}

export function ensureKey(src) {
  if (detectSourceKey(src)) saveCache(src);
}

// Starts (or restarts) the background analysis of the library.
export function analyzeLibrary() {
  return runLibraryAnalysis({ ensureDecoded, ensureAnalysed, ensureKey, isUsed, isPreviewed });
}

// One run of the queue over the sources' own steps: `ensureDecoded`, `ensureAnalysed` and
// `ensureKey` (the source's decoding, its analysis alone and its key), `isUsed` (some clip
// plays it) and `isPreviewed`.
export async function runLibraryAnalysis({ ensureDecoded, ensureAnalysed, ensureKey, isUsed, isPreviewed }) {
  const gen = ++libraryAnalysis.analyzeGen;
  const work = analysisWorkList();
  for (let i = 0; i < work.length && gen === libraryAnalysis.analyzeGen; i++) {
    const src = work[i];
    if (!needsAnalysis(src)) continue; // finished meanwhile
    setStatus('analyze', `Detecting tempo and key ${i + 1}/${work.length}…`);
    try {
      const kept = () => isUsed(src) || isPreviewed(src);
      await (kept() ? ensureDecoded(src) : ensureAnalysed(src));
      ensureKey(src);
      if (!kept()) src.buffer = null;
    } catch {
      // The failed source is marked as such; the queue goes on with the next file.
    }
    updateLibRow(src);
    await new Promise((resolve) => setTimeout(resolve, PAUSE_MS));
  }
  if (gen === libraryAnalysis.analyzeGen) setStatus('analyze', null);
}
