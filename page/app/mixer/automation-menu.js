// The header's automation menu: which automation line a track shows, with each line's points.
import { afterEdit } from '../arrange/edit.js';
import { pushUndo } from '../arrange/undo.js';
import { autoPoints, ENV_PARAMS } from '../audio/automation.js';
import { renderHeaders } from './track-headers.js';
import { redraw } from '../ui/view.js';
import { toast } from '../ui/feedback.js';

function show(track, param) {
  track.envShow = param;
  renderHeaders();
  redraw();
  if (param && !autoPoints(track, param).length) {
    toast(`Click the ${ENV_PARAMS[param].label.toLowerCase()} line on the track to add points, drag them to shape it`);
  }
}

export function envMenuItems(track) {
  const items = Object.entries(ENV_PARAMS).map(([param, { label }]) => {
    const n = autoPoints(track, param).length;
    return {
      label: n ? `${label} (${n} points)` : label,
      checked: track.envShow === param,
      run: () => show(track, track.envShow === param ? null : param),
    };
  });
  items.push('-', { label: 'Hide automation', run: () => show(track, null) });
  const shown = track.envShow;
  if (shown && autoPoints(track, shown).length) {
    items.push({
      label: `Clear the ${ENV_PARAMS[shown].label.toLowerCase()} line`,
      run: () => {
        pushUndo();
        delete track.env[shown];
        afterEdit();
      },
    });
  }
  return items;
}
