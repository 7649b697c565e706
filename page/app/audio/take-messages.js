// What a take is called and what the user is told about it: the input's name, the three reasons
// to discard a take, and the file name of a saved take.
import { fmtTime } from '../arrange/format.js';

const SHORTEST_TAKE_S = 0.3;
// About -70 dBFS: nothing but digital silence.
const SILENCE = 0.0003;

export const SAVED_SUFFIX = ' — saved in your Music folder';

export function inputName(deviceId, label) {
  if (!deviceId) return 'the default input';
  return label || 'the chosen input';
}

// The message that discards a take, or null for a take worth keeping. `total` frames arrived,
// the first `skip` of them before playback began.
export function discardReason({ total, skip, rate, peak }, input) {
  if (total === 0) return `No sound came in from ${input}. Check it's plugged in and not being used by another app.`;
  if ((total - skip) / rate < SHORTEST_TAKE_S) return 'Recording too short — nothing added';
  if (peak < SILENCE) {
    return `The recording was silent — no sound came in from ${input}. Pick your mic with ▾ next to Rec, check it isn't muted, and close apps that may be holding it (like Shure MOTIV Mix).`;
  }
  return null;
}

const two = (n) => String(n).padStart(2, '0');

// "2024-03-09 14.05" in local time.
export function takeName(projectName, date) {
  const day = `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
  return `${projectName} - voice-over ${day} ${two(date.getHours())}.${two(date.getMinutes())}`;
}

export const takesRecordedText = (count, suffix, compName) =>
  `${count} takes recorded${suffix}. "${compName}" has the last one — to use a different take for a part, set the loop region there and right-click that take → Use this take for the loop region.`;

export const punchedInText = (seconds, trackName, suffix) => `Punched in ${fmtTime(seconds, false)} on "${trackName}"${suffix}`;

export const recordedText = (seconds, suffix) => `Recorded ${fmtTime(seconds, false)}${suffix}`;

export const MISSED_PUNCH = "The take didn't reach the punch range — nothing changed";

export const UNTIMED_TAKE = 'Its timing could not be measured, so it was placed by the latency the sound system reports.';
