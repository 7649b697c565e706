// Arithmetic the page's modules share.
export const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// The remainder taken towards negative infinity: always in 0..n-1 for a positive n.
export const mod = (a, n) => ((a % n) + n) % n;

export const round2 = (v) => Math.round(v * 100) / 100;

// A typed number: an empty or blank entry is no number (Number would make it 0).
export const typedNumber = (text) => (text == null || String(text).trim() === '' ? NaN : Number(text));
