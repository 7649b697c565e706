// The export form's rules and its information line, as plain values the dialog shows.
import { FORMATS } from '../formats/formats.js';

const MB = 1048576;

// What the form shows for the chosen values: rows, disabled choices and corrected choices.
export function formRules(values) {
  const format = FORMATS[values.format];
  const isMp3 = values.format === 'mp3';
  const bitsOffered = format.bits ?? [];
  const ratesOffered = format.rates ?? null;
  const mastering = values.master !== 'off';
  return {
    bitsRowHidden: isMp3,
    kbpsRowHidden: !isMp3,
    disabledBits: [16, 24, 32].filter((bits) => !isMp3 && !bitsOffered.includes(bits)),
    bits: !isMp3 && !bitsOffered.includes(values.bits) ? 24 : values.bits,
    disabledRates: ratesOffered ? [44100, 48000, 88200, 96000].filter((rate) => !ratesOffered.includes(rate)) : [],
    rate: ratesOffered && !ratesOffered.includes(values.rate) ? 44100 : values.rate,
    styleRowHidden: !mastering,
    normalizeDisabled: mastering,
    normalizeTip: mastering ? "Mastering sets the level \u2014 Normalize isn't needed" : '',
    nameRowHidden: values.split === 'markers',
  };
}

function estimatedBytes(values, seconds) {
  if (values.format === 'mp3') return ((values.kbps * 1000) / 8) * seconds;
  return (seconds * values.rate * 2 * values.bits) / 8;
}

const minutesSeconds = (seconds) => {
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
};

// `seconds` is the range with the effect tail; `firstTrackFile` the first split file's name,
// and `trackCount` the number of split tracks.
export function exportInfoLine(values, seconds, trackCount, firstTrackFile) {
  let line = `${minutesSeconds(seconds)} long \u00b7 about ${(estimatedBytes(values, seconds) / MB).toFixed(1)} MB`;
  if (values.split !== 'markers') return line;
  if (!trackCount) return `${line} \u00b7 no markers yet: press M where each track should start`;
  const tracks = trackCount === 1 ? 'track' : 'tracks';
  line += ` \u00b7 ${trackCount} ${tracks} (${firstTrackFile}, \u2026) into a folder you choose`;
  return line;
}

// The single file's name: the typed name without an audio extension, with the format's own.
export function exportFileName(name, format) {
  const base = (name.trim() || 'sonavell-mix').replace(/\.(wav|aif|aiff|mp3)$/i, '');
  return `${base}.${FORMATS[format].ext}`;
}

export function clippingNote(values, peak, mastered) {
  const floatWav = values.format === 'wav' && values.bits === 32;
  return !values.normalize && !mastered && peak > 1 && !floatWav ? ' \u2014 the mix was clipping; try Normalize or Master' : '';
}

export const sizeText = (bytes) => (bytes / MB).toFixed(1);
