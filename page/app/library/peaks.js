// Waveform peaks at drawing resolution, PEAK_RATE bins per second.
import { PEAK_RATE } from '../arrange/model.js';
import { peakBuilder } from '../../audio-measures.js';

// `buffer`: {numberOfChannels, length, sampleRate, getChannelData(c)}.
export function computePeaks(buffer) {
  const builder = peakBuilder(buffer.length, buffer.sampleRate, PEAK_RATE);
  builder.add(Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c)), 0);
  return builder.peaks;
}
