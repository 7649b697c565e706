// The properties panel: tempo, key and beat matching of the selected clips' source (or of the
// library's active song), the manual beat tools, and the clip's pitch, direction and gain.
// Rebuilt completely by every refresh; it keeps no state of its own.
import { diskPathOf } from '../project/document.js';
import { copyFileLocation, showInFolder } from '../project/file-actions.js';
import { openBeatmapper } from '../beatmapper/dialog.js';
import { updateEditTools } from './toolbar-wiring.js';
import { activeLibSource } from '../library/library-panel.js';
import { setClipPitch, toggleReverse } from '../arrange/clip-edits.js';
import { clipEnvelope } from '../arrange/envelopes.js';
import { selectedClips } from '../arrange/groups.js';
import { fmtBars, fmtTime, stripExt } from '../arrange/format.js';
import { editor, state } from '../arrange/model.js';
import { setBeatmatch, setSourceBpm } from '../arrange/placing.js';
import { clipLenBeats, rateOf, validBeatMap } from '../arrange/source-timing.js';
import { beatToSec, bpmAt } from '../arrange/tempo-map.js';
import { fmtDb } from '../ui/levels.js';
import { keyInfo } from '../arrange/musical-keys.js';
import { markBeat, measureTempo, nudgeClips, redetect, tapTempo } from '../library/beat-tools.js';
import { wireClipGain } from './props-gain.js';
import { $ } from '../ui/dom.js';
import { el } from '../ui/element.js';

const RATE_EPS = 0.0001;
const heading = (text) => el('div', { className: 'props-heading', textContent: text });
const hint = (children) => el('div', { className: 'props-hint' }, Array.isArray(children) ? children : [children]);
const row = (children) => el('div', { className: 'props-row' }, children);

function button(text, title, run, className = '') {
  const b = el('button', { type: 'button', textContent: text, title, className });
  b.addEventListener('click', run);
  return b;
}

const secondsBetween = (a, b) => beatToSec(b) - beatToSec(a);

function tempoText(src) {
  if (src.detectedBpm) return `${Math.round(src.detectedBpm * 100) / 100} BPM`;
  return src.analyzed ? 'not detected' : 'analyzing…';
}

function detectionHint(src) {
  const duration = src.duration ? ` · ${fmtTime(src.duration, false)}` : '';
  return hint(`${src.loopKind ? `${src.loopKind}: ` : 'Detected: '}${tempoText(src)}${duration}`);
}

const keyTag = (info) => el('span', { className: 'key-tag', textContent: info.camelot });

function keyHint(src, clip) {
  const info = keyInfo(src.key);
  if (!info) return hint(`Key: ${'key' in src ? 'not detected' : 'analyzing…'}`);
  const parts = ['Key: ', keyTag(info), ` ${info.name}`];
  if (clip?.pitch) {
    const moved = keyInfo(src.key, clip.pitch);
    parts.push(' → ', keyTag(moved), ` ${moved.name} (pitched)`);
  }
  return hint(parts);
}

export function rateText(src, beat) {
  if (!src.bpm) return 'Enter a tempo to enable beat-matching.';
  if (!src.beatmatch) return 'Plays at its original speed.';
  const ratio = rateOf(src, beat);
  if (Math.abs(ratio - 1) <= RATE_EPS) return 'Already at project tempo.';
  const bpm = Math.round(bpmAt(beat) * 100) / 100;
  const pitch = editor.stretchMode === 'pitch' ? ' (pitch kept)' : ' (pitch shifts)';
  const follows = state.tempos.length ? ', following tempo changes' : '';
  return `Playing at ${(ratio * 100).toFixed(1)}% speed to match ${bpm} BPM${pitch}${follows}.`;
}

function tempoRow(src) {
  const field = el('input', { id: 'pBpm', type: 'number', step: '0.01', min: '20', max: '400', value: src.bpm ? String(src.bpm) : '' });
  field.addEventListener('change', () => setSourceBpm(src, field.value));
  const scale = (f) => () => {
    if (src.bpm) setSourceBpm(src, src.bpm * f);
  };
  return row([el('label', { htmlFor: 'pBpm', textContent: 'File tempo' }), field, button('×2', 'Double', scale(2)), button('÷2', 'Halve', scale(0.5))]);
}

function locationRow(src) {
  const path = diskPathOf(src);
  if (!path) return null;
  const text = el('span', { className: 'props-path', textContent: path, title: `${path}\nClick to copy · 📂 shows it in its folder` });
  text.addEventListener('click', () => copyFileLocation(src));
  return row([button('📂', 'Show in folder', () => showInFolder(src)), text]);
}

function beatmapRow(src) {
  const children = [button('🎯 Beatmapper…', 'Step-by-step beat mapping, including songs whose tempo drifts', () => openBeatmapper(src), 'primary')];
  const map = validBeatMap(src.beatMap);
  const anchors = map?.length ?? 0;
  if (anchors >= 2) children.push(hint(anchors > 2 ? `beat map: ${anchors} bars` : 'beat-mapped'));
  return row(children);
}

function tapRow(src) {
  const tap = button('Tap tempo', 'Tap along with the beat (T)', () => tapTempo());
  tap.id = 'tapTempo';
  return row([tap, button('Auto-detect', 'Go back to the automatically detected tempo and beat', () => redetect(src))]);
}

function clipRows(clip, clips, place) {
  const nudge = (ms) => () => nudgeClips(ms);
  const rows = [
    row([
      button('① Mark downbeat (D)', 'Put the playhead on a downbeat (beat 1 of a bar), then press D', markBeat),
      button('② Measure (⇧D)', 'Put the playhead on a downbeat some bars later, then press Shift+D', measureTempo),
    ]),
    row(['Nudge', button('−10ms', '', nudge(-10)), button('−1', '', nudge(-1)), button('+1', '', nudge(1)), button('+10ms', '', nudge(10))]),
    hint("Yellow lines on the selected clip show where the file's beats are. Line them up with the grid."),
  ];
  const pitch = el('input', { id: 'pPitch', type: 'number', min: '-12', max: '12', step: '1', value: String(clip.pitch || 0), title: 'Semitones up or down — the tempo stays the same' });
  pitch.addEventListener('change', () => setClipPitch(pitch.value === '' ? 0 : Number(pitch.value)));
  const reverse = el('input', { type: 'checkbox', checked: !!clip.reverse });
  reverse.addEventListener('change', () => toggleReverse());
  rows.push(row(['Pitch', pitch, 'semitones', el('label', { title: 'Play the clip backwards' }, [reverse, ' Reverse'])]));
  if (clips.length !== 1) return rows;
  const slider = el('input', { id: 'pGain', type: 'range', min: '-61', max: '12', step: '0.1', title: 'Up to +12 dB · double-click for 0 dB' });
  const readout = el('span', { id: 'pGainV', className: 'num', textContent: fmtDb(clip.gain ?? 1) });
  wireClipGain(slider, readout, clip);
  rows.push(row(['Clip gain', slider, readout]), hint(place.span), hint(place.fades));
  return rows;
}

// The texts that follow where the clips lie on the timeline (their start and track: tempo and
// neighbours there); nothing else the panel shows depends on it.
function placeTexts(src, clips) {
  const clip = clips[0] ?? null;
  const rate = rateText(src, clip ? clip.startBeat : editor.playhead);
  if (clips.length !== 1) return { rate };
  const env = clipEnvelope(clip);
  const end = clip.startBeat + clipLenBeats(clip);
  const fadeIn = secondsBetween(clip.startBeat, clip.startBeat + env.fi).toFixed(2);
  const fadeOut = secondsBetween(end - env.fo, end).toFixed(2);
  return {
    rate,
    span: `Starts at ${fmtBars(clip.startBeat)} · length ${fmtTime(secondsBetween(clip.startBeat, end))}`,
    fades: `Fade in ${fadeIn} s · fade out ${fadeOut} s — drag the top corners`,
  };
}

// What the panel shows of the selected clips, as one text: their fields, and their places only
// through the texts that depend on them, so a drag moving them at one tempo changes nothing.
export function shownClipsKey() {
  const clips = selectedClips();
  const fields = JSON.stringify(clips.map(({ startBeat, trackId, ...shown }) => shown));
  const src = clips.length ? editor.sources.get(clips[0].sourceId) : null;
  return src ? fields + JSON.stringify(placeTexts(src, clips)) : fields;
}

function sourceRows(src, clips) {
  const clip = clips[0] ?? null;
  const place = placeTexts(src, clips);
  const match = el('input', { id: 'pMatch', type: 'checkbox', checked: !!src.beatmatch });
  match.addEventListener('change', () => setBeatmatch(src, match.checked));
  const rows = [
    heading(clips.length > 1 ? `${clips.length} clips selected` : clip ? 'Clip' : 'Library file'),
    el('div', { className: 'props-name', textContent: stripExt(src.name) }),
    locationRow(src),
    tempoRow(src),
    detectionHint(src),
    keyHint(src, clip),
    row([el('label', {}, [match, ' Beat-match to project tempo'])]),
    el('div', { id: 'pRate', className: 'props-hint', textContent: place.rate }),
    el('div', { className: 'props-sub', textContent: 'Find the beat by hand' }),
    beatmapRow(src),
    tapRow(src),
  ];
  if (clip) rows.push(...clipRows(clip, clips, place));
  return rows.filter(Boolean);
}

function emptyRows() {
  return [
    heading('Selection'),
    hint(['Drag a track from the library onto the timeline (or double-click it). Click a clip to see its tempo settings. Press ', el('b', { textContent: '?' }), ' for shortcuts.']),
  ];
}

export function renderProps() {
  updateEditTools();
  const panel = $('#props');
  if (!panel) return;
  const clips = selectedClips();
  const src = clips.length ? editor.sources.get(clips[0].sourceId) : activeLibSource();
  panel.replaceChildren(...(src ? sourceRows(src, clips) : emptyRows()));
}
