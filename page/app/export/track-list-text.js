// The track list and the cue sheet of a continuous mix, written from its entries
// ({ name, sec }): CR LF line ends, tracks numbered with two digits.
const CUE_FPS = 75;
const EOL = '\r\n';

const two = (n) => String(n).padStart(2, '0');

// mm:ss:ff at 75 frames a second; the minutes are not wrapped at 100.
export function cueTime(sec) {
  const f = Math.round(sec * CUE_FPS);
  return [Math.floor(f / (60 * CUE_FPS)), Math.floor(f / CUE_FPS) % 60, f % CUE_FPS].map(two).join(':');
}

// m:ss, or h:mm:ss from an hour on.
export function listTime(sec) {
  const t = Math.round(sec);
  const hours = Math.floor(t / 3600);
  const minutes = Math.floor(t / 60) % 60;
  const rest = two(t % 60);
  return hours ? `${hours}:${two(minutes)}:${rest}` : `${minutes}:${rest}`;
}

const cueQuoted = (text) => `"${String(text).replace(/"/g, "'")}"`;

// The cue sheet's word for the type of each export format's file.
const CUE_FILE_TYPES = { wav: 'WAVE', aiff: 'AIFF', mp3: 'MP3' };

// `fileName` is the exported mix's file name, `format` its export format.
export function cueSheetText(entries, projectName, fileName, format) {
  const lines = [`TITLE ${cueQuoted(projectName)}`, 'PERFORMER "Morlenko"', `FILE ${cueQuoted(fileName)} ${CUE_FILE_TYPES[format]}`];
  entries.forEach((entry, i) => {
    lines.push(`  TRACK ${two(i + 1)} AUDIO`, `    TITLE ${cueQuoted(entry.name)}`, `    INDEX 01 ${cueTime(entry.sec)}`);
  });
  return lines.map((line) => line + EOL).join('');
}

export function trackListText(entries, projectName) {
  const lines = [projectName, '', ...entries.map((entry, i) => `${two(i + 1)}. [${listTime(entry.sec)}] ${entry.name}`)];
  return lines.map((line) => line + EOL).join('');
}
