// A source's measurements from its audio given a piece at a time: tempo and first beat, key and
// waveform peaks, each only when asked for. Shared by the analysis worker and the page's
// main-thread fallback.
import { DSP } from './dsp.js';

// Waveform peaks of `frameCount` frames: the largest absolute sample of any channel per bin, bin
// i spanning samples floor(i × span) up to floor((i + 1) × span), span = sampleRate /
// binsPerSecond. `add(channels, start)` takes the channel arrays of frames from `start` on, in
// any order; `peaks` holds the result so far.
export function peakBuilder(frameCount, sampleRate, binsPerSecond) {
  const binCount = Math.ceil((frameCount / sampleRate) * binsPerSecond);
  const span = sampleRate / binsPerSecond;
  const peaks = new Float32Array(binCount);
  const binStart = (i) => Math.min(Math.floor(i * span), frameCount);
  function add(channels, start) {
    const end = Math.min(frameCount, start + (channels[0]?.length ?? 0));
    let bin = Math.max(0, Math.floor(start / span) - 1);
    while (bin < binCount && binStart(bin + 1) <= start) bin++;
    for (; bin < binCount && binStart(bin) < end; bin++) {
      const from = Math.max(start, binStart(bin)) - start;
      const to = Math.min(end, binStart(bin + 1)) - start;
      let peak = peaks[bin];
      for (const data of channels) {
        for (let s = from; s < to; s++) {
          const magnitude = Math.abs(data[s]);
          if (magnitude > peak) peak = magnitude;
        }
      }
      peaks[bin] = peak;
    }
  }
  return { peaks, add };
}

// `wanted`: { channelCount, frameCount, sampleRate, beats, key, peakRate } — `beats` and `key`
// true or false, `peakRate` the peaks' bins per second or null for none. `push(channels)` takes
// the next frames; `finish()` gives { tempo, key, peaks }, each null when not asked for or not
// found.
export function openMeasure({ channelCount, frameCount, sampleRate, beats, key, peakRate }) {
  const parts = (beats ? DSP.ANALYSIS_BEATS : 0) | (key ? DSP.ANALYSIS_KEY : 0);
  const analysis = parts ? DSP.openAnalysis(channelCount, frameCount, sampleRate, parts) : null;
  const peakBins = peakRate ? peakBuilder(frameCount, sampleRate, peakRate) : null;
  let at = 0;
  return {
    push(channels) {
      analysis?.push(channels);
      peakBins?.add(channels, at);
      at += channels[0]?.length ?? 0;
    },
    finish() {
      try {
        return { tempo: beats ? analysis.tempo() : null, key: key ? analysis.key() : null, peaks: peakBins?.peaks ?? null };
      } finally {
        analysis?.close();
      }
    },
    close: () => analysis?.close(),
  };
}
