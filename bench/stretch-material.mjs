// The stretch benchmarks' material, as bench/stretch_signal.h makes it natively: 4 minutes of
// stereo at 44.1 kHz, a groove on the left and held chords over clicks on the right; longer
// songs repeat it.
import * as sig from '../tests/page/support/beat-signals.js';

export const RATE_HZ = 44100;
const SECONDS = 240;

export function fourMinuteStereo() {
  const left = sig.groove(124, 0.1, SECONDS, RATE_HZ);
  const right = sig.clickTrack(124, 0.1, SECONDS, RATE_HZ);
  const pad = sig.chords([[57, 60, 64], [53, 57, 60], [48, 52, 55], [55, 59, 62]], SECONDS / 4,
    RATE_HZ);
  for (let i = 0; i < right.length && i < pad.length; i++) right[i] += pad[i];
  return [left, right];
}

export function repeatedStereo(seconds) {
  const length = Math.floor(seconds * RATE_HZ);
  return fourMinuteStereo().map((once) => {
    const channel = new Float32Array(length);
    for (let at = 0; at < length; at += once.length)
      channel.set(once.subarray(0, Math.min(once.length, length - at)), at);
    return channel;
  });
}
