// The timeline's right-click: a clip's menu, a fade handle's shapes, or the empty-space menu.
import { fileMenuItems } from '../project/file-actions.js';
import { commandItem, runCommand } from '../commands.js';
import { envHit } from '../timeline/automation-lines.js';
import { envMenu } from '../timeline/automation-drag.js';
import { renderHeaders } from '../mixer/track-headers.js';
import { renderProps } from './props.js';
import { addClipPoint, removeClipPoint } from '../arrange/clip-points.js';
import { splitAndSelectLeft } from '../arrange/clip-edits.js';
import { paste } from '../arrange/clipboard.js';
import { editor, state } from '../arrange/model.js';
import { pasteAttrItems } from '../arrange/paste-attributes.js';
import { snap } from '../arrange/snapping.js';
import { trackById } from '../arrange/tracks.js';
import { view, redraw } from '../ui/view.js';
import { rowAt, xToBeat } from '../ui/geometry.js';
import { hitTest, localPos } from '../timeline/hit-test.js';
import { clipAiItems, clipPitchItems, clipTempoItems, clipVocalItems, curveItems, fadeItems, moreEditItems } from './clip-items.js';
import { trackMenuItems } from '../mixer/track-items.js';
import { showMenu } from '../ui/menu.js';
import { $ } from '../ui/dom.js';

// An item that runs a command by id and shows its key.
const keyed = (label, id, key) => ({ ...commandItem(label, id), key });

function lineItems(hit, beat) {
  const pan = view.clipPanView;
  const word = pan ? 'pan' : 'gain';
  const key = pan ? 'panPts' : 'gainPts';
  const items = [];
  if (hit.pt) items.push({ label: `Delete this ${word} point`, run: () => removeClipPoint(hit.clip, key, hit.pt) });
  items.push(
    { label: `Add a ${word} point here`, run: () => addClipPoint(hit.clip, key, beat) },
    commandItem(pan ? 'Reset pan (centre, no points)' : 'Remove gain points', 'clearPoints', key),
    keyed(pan ? 'Show gain lines' : 'Show pan lines', 'pan', 'P'),
  );
  return { label: pan ? 'Pan line' : 'Gain line', sub: items };
}

function fileItem(clip) {
  return { label: 'File', sub: fileMenuItems(editor.sources.get(clip.sourceId)) };
}

export function clipMenuItems(hit, beat) {
  const { clip } = hit;
  const track = trackById(clip.trackId);
  const items = [];
  if (track?.takeOf) items.push(commandItem('Use this take for the loop region (comp)', 'useTake', clip), '-');
  items.push(
    { label: 'Split here', run: () => splitAndSelectLeft(clip, beat) },
    keyed('Split at playhead', 'split', 'S'),
    '-',
    keyed('Copy', 'copy', 'Ctrl+C'),
    keyed('Cut', 'cut', 'Ctrl+X'),
    keyed('Paste at playhead', 'paste', 'Ctrl+V'),
  );
  if (editor.copiedAttrs) items.push({ label: 'Paste attributes', sub: pasteAttrItems() });
  const more = [...moreEditItems(clip), keyed('Group selected clips', 'group', 'Ctrl+Alt+G')];
  if (clip.group) more.push(keyed('Ungroup', 'ungroup', 'Ctrl+Alt+Shift+G'));
  more.push(commandItem('Duplicate track', 'duplicateTrack', track));
  items.push(
    keyed('Duplicate', 'duplicate', 'Ctrl+D'),
    keyed('Delete', 'delete', 'Del'),
    '-',
    { label: 'Pitch', sub: clipPitchItems(clip) },
    { label: 'Fades', sub: fadeItems() },
    lineItems(hit, beat),
    { label: 'More editing', sub: more },
    '-',
    { label: 'Vocal', sub: clipVocalItems(clip) },
    { label: 'AI', sub: clipAiItems(clip) },
    { label: 'Tempo', sub: clipTempoItems(clip) },
    fileItem(clip),
    '-',
    commandItem('Track effects (echo / reverb)…', 'trackFx', track),
  );
  return items;
}

export function emptyMenuItems(track, beat, row) {
  const items = [
    commandItem('Import tracks here…', 'importTracks', Math.max(0, beat), row),
    '-',
    {
      label: 'Paste here', key: 'Ctrl+V', run: () => {
        editor.playhead = Math.max(0, beat);
        paste();
      },
    },
    keyed('Select all', 'selectAll', 'Ctrl+A'),
  ];
  if (editor.loop.on) {
    items.push({
      label: 'Bounce the loop region to a new clip', run: () => {
        editor.selection.clear();
        runCommand('bounce', false);
      },
    });
  }
  items.push('-');
  if (track) items.push(...trackMenuItems(track));
  else items.push(commandItem('Add track', 'addTrack'));
  return items;
}

export function onTimelineContextMenu(e) {
  e.preventDefault();
  const { x, y } = localPos(e);
  const env = envHit(x, y);
  if (env) {
    envMenu(e, env);
    return;
  }
  const beat = snap(xToBeat(x), e.altKey);
  const row = rowAt(y);
  const track = state.tracks[row] ?? null;
  if (track && track.id !== editor.focusTrackId) {
    editor.focusTrackId = track.id;
    renderHeaders();
  }
  const hit = hitTest(x, y);
  if (!hit) {
    showMenu(e.clientX, e.clientY, emptyMenuItems(track, beat, row));
    return;
  }
  if (!editor.selection.has(hit.clip.id)) {
    editor.selection.clear();
    editor.selection.add(hit.clip.id);
  }
  renderProps();
  redraw();
  if (hit.zone === 'fadein' || hit.zone === 'fadeout') showMenu(e.clientX, e.clientY, curveItems(hit.zone === 'fadein' ? 'in' : 'out'));
  else showMenu(e.clientX, e.clientY, clipMenuItems(hit, beat));
}

export function wireTimelineMenu() {
  $('#timeline').addEventListener('contextmenu', onTimelineContextMenu);
}
