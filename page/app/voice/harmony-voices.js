// The harmony voices sent to the host and the look of the track each answered voice gets.

// The voice codes sent to the host, in the boxes' order; the double box gives both sides.
export function voiceCodes(ticked) {
  return ticked.flatMap((code) => (code === 'dbl' ? ['dblL', 'dblR'] : [code]));
}

// Name, colour and pan of the track of the i-th answered file.
export function harmonyTrackLook(file, i, spread) {
  if (file.voice.startsWith('dbl')) {
    const left = file.voice === 'dblL';
    return { name: `Double — ${left ? 'left' : 'right'}`, color: '#ff8fb1', pan: left ? -0.6 : 0.6 };
  }
  return { name: `Harmony — ${file.label}`, color: '#ffb347', pan: spread ? (i % 2 === 0 ? -0.45 : 0.45) : 0 };
}
