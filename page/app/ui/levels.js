// Mixer values as the user reads them: gains in dB and pan positions.

export function gainToDb(g) {
  return g <= 1e-4 ? -Infinity : 20 * Math.log10(g);
}

export function fmtDb(g) {
  const db = gainToDb(g);
  if (!Number.isFinite(db)) return '-Inf dB';
  return `${db > 0.05 ? '+' : ''}${db.toFixed(1)} dB`;
}

export function fmtPan(p) {
  if (Math.abs(p) < 0.005) return 'Center';
  return `${Math.round(Math.abs(p) * 100)}% ${p < 0 ? 'L' : 'R'}`;
}
