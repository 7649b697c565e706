// The mouse on an automation line: a press adds or grabs a point and drags it, a right-click
// offers the line's menu.
import { hooks } from '../hooks.js';
import { addEnvPoint, clearEnvLine, deleteEnvPoint, envList, envPointBeat } from '../arrange/automation-points.js';
import { afterEdit } from '../arrange/edit.js';
import { snap } from '../arrange/snapping.js';
import { pushUndo } from '../arrange/undo.js';
import { ENV_PARAMS } from '../audio/automation.js';
import { followDrag } from '../ui/drag.js';
import { showMenu } from '../ui/menu.js';
import { envLane, envVOfY } from './automation-lines.js';
import { xToBeat } from '../ui/geometry.js';
import { hideGainTip, showTip } from './gain-tip.js';
import { localPos } from './hit-test.js';
import { redraw } from '../ui/view.js';

function showValue(e, param, v) {
  const { label, fmt } = ENV_PARAMS[param];
  showTip(e, `${label}: ${fmt(v)}`);
}

// The undo step is taken at the press, before a point is added or moved.
export function startEnvDrag(hit, e, x, y) {
  const { t: track, i, param } = hit;
  pushUndo();
  const list = envList(track, param);
  const point = hit.point ?? addEnvPoint(track, param, snap(xToBeat(x), e.altKey), envVOfY(envLane(i), param, y));
  showValue(e, param, point.v);
  redraw();
  followDrag((move) => {
    const at = localPos(move);
    point.beat = envPointBeat(list, point, snap(xToBeat(at.x), move.altKey));
    point.v = envVOfY(envLane(i), param, at.y);
    showValue(move, param, point.v);
    redraw();
  }, () => {
    hideGainTip();
    afterEdit();
  });
}

export function envMenuItems(hit) {
  const { t: track, param, point } = hit;
  const items = [];
  if (point) items.push({ label: 'Delete this point', run: () => deleteEnvPoint(hit) });
  items.push({ label: `Clear the ${ENV_PARAMS[param].label.toLowerCase()} line`, run: () => clearEnvLine(track, param) });
  items.push({
    label: 'Hide automation', run: () => {
      track.envShow = null;
      hooks.renderHeaders();
      redraw();
    },
  });
  return items;
}

export function envMenu(e, hit) {
  showMenu(e.clientX, e.clientY, envMenuItems(hit));
}
