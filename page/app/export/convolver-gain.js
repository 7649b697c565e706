// The gain the engine's convolver gives a stereo impulse when it normalizes it (as it does by
// default): the inverse of the impulse's power over both channels, calibrated to keep the
// loudness and to the sample rate, with a floor on the power for a near-silent impulse. The
// engines calibrate at -58 dB (0.7 % above the rounded 0.00125 often quoted).
const GAIN_CALIBRATION = 10 ** (-58 / 20);
const CALIBRATION_RATE = 44100;
const MIN_POWER = 0.000125;

export function convolverGain(buffer) {
  let sum = 0;
  for (let c = 0; c < buffer.numberOfChannels; c++) {
    const data = buffer.getChannelData(c);
    for (let i = 0; i < data.length; i++) sum += data[i] * data[i];
  }
  const power = Math.sqrt(sum / (buffer.numberOfChannels * buffer.length));
  const floored = Number.isFinite(power) && power >= MIN_POWER ? power : MIN_POWER;
  return (GAIN_CALIBRATION / floored) * (CALIBRATION_RATE / buffer.sampleRate);
}
