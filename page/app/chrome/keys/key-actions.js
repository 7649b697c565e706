// What the project's keyboard commands do, by their ids in the shortcut table; `extend` is Shift
// held on a command that extends the time selection. main.js puts them in the `commands` table,
// with the few whose code sits in the chrome above (Find a tool, the manual, renaming a track).
import { hooks } from '../../hooks.js';
import { splitAtPlayhead } from '../../arrange/clip-edits.js';
import { copySelection, cutSelection, deleteSelection, duplicateSelection, paste, selectAll } from '../../arrange/clipboard.js';
import { clearTimeSelection, jumpEdit, jumpMarker, jumpTo, jumpToMarker, projectCursorBeat, projectStep } from '../../arrange/cursor.js';
import { addMarker, regionFromSelection } from '../../arrange/flag-edits.js';
import { groupSelection, ungroupSelection } from '../../arrange/groups.js';
import { editor } from '../../arrange/model.js';
import { pasteAttributes } from '../../arrange/paste-attributes.js';
import { redo, undo } from '../../arrange/undo.js';
import { toggleMetronome } from '../../audio/master-strip.js';
import { toggleLoop, togglePlayStop } from '../../audio/transport.js';
import { visibleWidth } from '../../ui/viewport.js';
import { contentEnd } from '../../ui/geometry.js';
import { backTimelineView } from '../../timeline/view-history.js';
import { playheadAnchor } from '../../timeline/cursor.js';
import { browseTimeline, fitAllTracks, fitLoop, fitSelectedClips, fitWholeSong, resetTimelineView, setZoom, toggleTimelineFocus, zoomTracks } from '../../timeline/scroll-zoom.js';
import { setTool, togglePanView, toggleSnap } from '../../timeline/tools.js';
import { armZoomTool, leaveZoomTool } from '../../timeline/zoom-tool.js';
import { redraw, view } from '../../ui/view.js';
import { markBeat, measureTempo, nudgeClips, tapTempo } from '../../library/beat-tools.js';
import { openGoTo } from '../../timeline/go-to.js';
import { focusProjectPanel } from '../../timeline/panel-focus.js';
import { hideMenu } from '../../ui/menu.js';
import { flipFollowBox } from '../../timeline/follow-box.js';
import { showHelp } from './help.js';
import { toggleRecording } from '../../audio/recording.js';
import { openProject } from '../../project/project-files.js';
import { saveProject } from '../../project/project-save.js';
import { openNavigationSettings } from './navigation-dialog.js';

const ZOOM_STEP = 1.4;
const BROWSE_SHARE = 0.8;
const BROWSE_ROWS_PX = 80;

// Escape: leaves the Zoom tool first (the default stays, so the key is not "handled"), else
// clears the selections.
function cancel() {
  if (editor.tool === 'zoom') {
    leaveZoomTool();
    return false;
  }
  clearTimeSelection(projectCursorBeat());
  editor.selection.clear();
  hooks.renderProps();
  redraw();
  hideMenu();
  return true;
}

export const keyActions = {
  play: () => {
    document.activeElement?.blur?.();
    togglePlayStop();
  },
  loop: () => toggleLoop(),
  marker: () => addMarker(projectCursorBeat()),
  region: () => regionFromSelection(),
  snap: () => toggleSnap(),
  left: (e, extend) => projectStep(-1, false, extend),
  right: (e, extend) => projectStep(1, false, extend),
  pageBack: (e, extend) => projectStep(-1, true, extend),
  pageNext: (e, extend) => projectStep(1, true, extend),
  previousMarker: (e, extend) => jumpMarker(-1, extend),
  nextMarker: (e, extend) => jumpMarker(1, extend),
  home: (e, extend) => jumpTo(0, extend),
  end: (e, extend) => jumpTo(contentEnd(), extend),
  goTo: (e, extend) => openGoTo(extend),
  zoomIn: () => setZoom(view.pxPerBeat * ZOOM_STEP, playheadAnchor()),
  zoomOut: () => setZoom(view.pxPerBeat / ZOOM_STEP, playheadAnchor()),
  heightUp: () => zoomTracks(1.25),
  heightDown: () => zoomTracks(0.8),
  preferences: () => openNavigationSettings(),
  fitTracks: () => fitAllTracks(),
  fitLoop: () => fitLoop(),
  backView: () => backTimelineView(),
  resetView: () => resetTimelineView(),
  fit: () => fitWholeSong(),
  fitSelection: () => fitSelectedClips(),
  zoomTool: () => armZoomTool(),
  hand: () => setTool(editor.tool === 'hand' ? 'select' : 'hand'),
  expand: () => toggleTimelineFocus(),
  follow: () => flipFollowBox(),
  scrollLeft: () => browseTimeline(-BROWSE_SHARE * visibleWidth()),
  scrollRight: () => browseTimeline(BROWSE_SHARE * visibleWidth()),
  scrollUp: () => browseTimeline(0, -BROWSE_ROWS_PX),
  scrollDown: () => browseTimeline(0, BROWSE_ROWS_PX),
  record: () => toggleRecording(),
  undo: () => undo(),
  redo: () => redo(),
  copy: () => copySelection(),
  cut: () => cutSelection(),
  paste: () => paste(),
  pasteAttributes: () => pasteAttributes('all'),
  duplicate: () => duplicateSelection(),
  selectAll: () => selectAll(),
  delete: () => deleteSelection(),
  split: () => splitAtPlayhead(),
  group: () => groupSelection(),
  ungroup: () => ungroupSelection(),
  previousEdit: (e, extend) => jumpEdit(-1, extend),
  nextEdit: (e, extend) => jumpEdit(1, extend),
  tap: () => tapTempo(),
  downbeat: () => markBeat(),
  measureTempo: () => measureTempo(),
  metronome: () => toggleMetronome(),
  pan: () => togglePanView(),
  nudgeLeft: () => nudgeClips(-10),
  nudgeRight: () => nudgeClips(10),
  fineLeft: () => nudgeClips(-1),
  fineRight: () => nudgeClips(1),
  selectTool: () => setTool('select'),
  splitTool: () => setTool('split'),
  cancel,
  help: () => showHelp(),
  open: () => openProject(),
  save: () => saveProject(false),
  saveAs: () => saveProject(true),
};
for (let n = 0; n <= 9; n++) keyActions[`marker${n}`] = (e, extend) => jumpToMarker(n || 10, extend);
for (let n = 1; n <= 4; n++) keyActions[`panel${n}`] = () => focusProjectPanel(n);
