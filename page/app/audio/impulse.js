// The reverb's synthetic room: 12 ms of silence, then noise that decays by 60 dB and darkens
// as it fades. One buffer per sample rate and size, shared by every track.
const PRE_DELAY_S = 0.012;
const DECAY = 6.9;

export const irCache = new Map();

// Reverbs whose sizes have the same key use the same buffer.
export const sizeKey = (size) => size.toFixed(2);

export function impulse(ctx, size) {
  const rate = ctx.sampleRate;
  const key = `${rate}:${sizeKey(size)}`;
  const cached = irCache.get(key);
  if (cached) return cached;
  const len = Math.floor(rate * size);
  const pre = Math.floor(rate * PRE_DELAY_S);
  const buffer = ctx.createBuffer(2, len + pre, rate);
  for (let c = 0; c < 2; c++) {
    const data = buffer.getChannelData(c);
    let lp = 0;
    for (let i = 0; i < len; i++) {
      const p = i / len;
      lp += (0.9 - 0.75 * p) * (Math.random() * 2 - 1 - lp);
      data[pre + i] = lp * Math.exp(-DECAY * p);
    }
  }
  irCache.set(key, buffer);
  return buffer;
}
