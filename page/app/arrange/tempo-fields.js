// A source's timing fields that a saved project carries and that a re-found file takes over
// from its placeholder.
export const TEMPO_FIELDS = [
  'bpm', 'detectedBpm', 'firstBeat', 'detectedFirstBeat', 'markA', 'beatmatch',
  'serverPath', 'beatMap', 'key', 'stemOf', 'loopKind',
];
