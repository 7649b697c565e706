// The one arrangement of the page and the editor globals beside it. Every feature reads and
// changes these records in place; the records themselves are never replaced.

export const AUDIO_EXTENSIONS = ['mp3', 'wav', 'ogg', 'oga', 'flac', 'm4a', 'aac', 'aif', 'aiff', 'opus', 'webm'];
export const AUDIO_EXT = new RegExp(`\\.(${AUDIO_EXTENSIONS.join('|')})$`, 'i');
export const TRACK_COLORS = ['#4fb3ff', '#ff8a4f', '#7ddc6f', '#c792ff', '#ffd84f', '#ff5f8a', '#4fe0d0', '#a0a8ff'];
export const TRACK_H = 104;
export const MIN_TRACK_H = 48;
export const MAX_TRACK_H = 360;
export const CLIP_HEAD = 16;
export const PEAK_RATE = 200;

export const defaultMaster = () => ({ volume: 1, limiter: true });

// The arrangement: everything undo covers, except the sources' timing.
export const state = {
  bpm: 120,
  beatsPerBar: 4,
  master: defaultMaster(),
  tracks: [],
  clips: [],
  tempos: [],
  markers: [],
  regions: [],
};

// Page-wide editing state that no undo snapshot holds.
export const editor = {
  sources: new Map(),
  libOrder: [],
  selection: new Set(),
  trackSel: new Set(),
  focusTrackId: null,
  playhead: 0,
  loop: { on: false, start: 0, end: 8 },
  timeSelection: { anchor: null, start: 0, end: 0 },
  tool: 'select',
  zoomPreviousTool: 'select',
  snapMode: 'beat',
  stretchMode: 'pitch',
  uid: 1,
  clipboard: null,
  copiedAttrs: null,
  unsaved: false,
  playing: false,
  metronomeOn: false,
  metronomeVol: 0.6,
  dragging: false,
  // the project's file: its name, where Save writes, whether its songs are copied beside it
  projectName: 'Untitled',
  projectHandle: null,
  projectCopyMedia: false,
  mediaDeclined: new Set(),
};
