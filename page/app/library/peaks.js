// Waveform peaks at drawing resolution: the largest absolute sample of any channel per bin.
import { PEAK_RATE } from '../arrange/model.js';

// `buffer`: {numberOfChannels, length, sampleRate, duration, getChannelData(c)}.
export function computePeaks(buffer) {
  const binCount = Math.ceil(buffer.duration * PEAK_RATE);
  const span = buffer.sampleRate / PEAK_RATE;
  const peaks = new Float32Array(binCount);
  for (let c = 0; c < buffer.numberOfChannels; c++) {
    const data = buffer.getChannelData(c);
    for (let i = 0; i < binCount; i++) {
      const end = Math.min(Math.floor((i + 1) * span), data.length);
      let peak = peaks[i];
      for (let s = Math.floor(i * span); s < end; s++) {
        const magnitude = Math.abs(data[s]);
        if (magnitude > peak) peak = magnitude;
      }
      peaks[i] = peak;
    }
  }
  return peaks;
}
