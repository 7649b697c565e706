// What the clean-up asks the script to do, and the toast's account of what it did.

const plural = (n, word) => `${n} ${word}${n > 1 ? 's' : ''}`;

// The toast's list of what the clean-up did, from the script's report.
export function cleanupSummary(report) {
  const r = report || {};
  const parts = [];
  if (r.denoise) parts.push(`noise removed (${r.denoise})`);
  if (r.room) parts.push('room echo reduced');
  if (r.breaths_lowered) parts.push(`${plural(r.breaths_lowered, 'breath')} turned down`);
  if (r.plosives_fixed) parts.push(`${plural(r.plosives_fixed, 'pop')} softened`);
  if (r.clicks_fixed) parts.push(`${plural(r.clicks_fixed, 'click')} removed`);
  return parts.length ? parts.join(', ') : 'done';
}

// The script's arguments, or null when everything is left alone.
export function cleanupArgs({ noise, room, breaths, plosives, clicks }) {
  if (noise === 'off' && room === 'off' && Number(breaths) === 0 && !plosives && !clicks) return null;
  const args = ['--denoise', noise, '--room', room, '--breaths', String(breaths)];
  if (plosives) args.push('--plosives');
  if (clicks) args.push('--clicks');
  return args;
}
