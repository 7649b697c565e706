// How a level meter moves: instant rise, a fall of 1.5 dB per drawn frame, and a peak-hold
// line that stays 1.2 s and then falls 1 dB per frame.
import { gainToDb } from '../ui/levels.js';

export const METER_MIN = -60;
export const METER_MAX = 6;
const FALL_DB = 1.5;
const HOLD_MS = 1200;
const HOLD_FALL_DB = 1;

export const newMeterState = () => ({ db: METER_MIN, hold: METER_MIN, holdAt: 0 });

export function meterStep(st, peak, now) {
  const level = Math.max(METER_MIN, gainToDb(peak));
  st.db = Math.max(level, st.db - FALL_DB);
  if (level >= st.hold) {
    st.hold = level;
    st.holdAt = now;
  } else if (now - st.holdAt > HOLD_MS) {
    st.hold = Math.max(METER_MIN, st.hold - HOLD_FALL_DB);
  }
  return st.db > METER_MIN || st.hold > METER_MIN;
}

// Where a level sits across a meter of this width.
export const meterX = (db, width) => ((db - METER_MIN) / (METER_MAX - METER_MIN)) * width;
