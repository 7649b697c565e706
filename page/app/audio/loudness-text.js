// The loudness readout's text and colour class for a short-term loudness value.
export const LUFS_IDLE = '— LUFS';
const SILENT_LUFS = -70;
const LOUD_LUFS = -9;
const GOOD_LUFS = -16;

export function lufsOfEnergy(meanEnergy) {
  return -0.691 + 10 * Math.log10(meanEnergy + 1e-12);
}

export function lufsText(lufs) {
  if (lufs < SILENT_LUFS) return '−∞ LUFS';
  return `${lufs.toFixed(1).replace('-', '−')} LUFS`;
}

export function lufsClass(lufs) {
  if (lufs > LOUD_LUFS) return 'loud';
  if (lufs >= GOOD_LUFS) return 'good';
  return '';
}
