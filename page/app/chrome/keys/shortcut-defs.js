// Every keyboard command in one table: its label, default keys (the first is the canonical
// combination the dispatcher is written against), whether Shift extends the time selection,
// and the context it works in. The order is the settings dialog's row order.

export const shortcutDefs = [];

// The headings the settings dialog and the manual give each context's commands.
export const CONTEXT_TITLES = { project: 'Project timeline', notes: 'Note editor', beats: 'Beatmapper' };

function shortcut(id, label, keys, extend = false, context = 'project') {
  shortcutDefs.push({ id, label, keys: keys.split(';').map((k) => k.trim()), extend, context });
}

shortcut('play', 'Play / stop', 'Space');
shortcut('loop', 'Loop on/off', 'Q; L');
shortcut('marker', 'Insert marker', 'M');
shortcut('region', 'Region from selection', 'R');
shortcut('snap', 'Snapping on/off', 'F8');
shortcut('left', 'Cursor: previous grid line', 'ArrowLeft', true);
shortcut('right', 'Cursor: next grid line', 'ArrowRight', true);
shortcut('pageBack', 'Cursor: previous measure', 'PageUp', true);
shortcut('pageNext', 'Cursor: next measure', 'PageDown', true);
shortcut('previousMarker', 'Previous marker / region edge', 'Ctrl+ArrowLeft; Alt+ArrowLeft', true);
shortcut('nextMarker', 'Next marker / region edge', 'Ctrl+ArrowRight; Alt+ArrowRight', true);
shortcut('home', 'Go to start', 'Home; Ctrl+Home', true);
shortcut('end', 'Go to end', 'End; Ctrl+End', true);
shortcut('goTo', 'Go To position', 'Ctrl+G', true);
for (let n = 0; n <= 9; n++) shortcut(`marker${n}`, `Jump to marker ${n || 10}`, String(n), true);
shortcut('zoomIn', 'Zoom time in', 'ArrowUp; Ctrl+Shift+ArrowUp; Plus; Shift+Plus; Equal; Ctrl+Plus; Ctrl+Shift+Plus; Ctrl+Equal');
shortcut('zoomOut', 'Zoom time out', 'ArrowDown; Ctrl+Shift+ArrowDown; Minus; Ctrl+Minus; Shift+Underscore');
shortcut('heightUp', 'Taller tracks', 'Ctrl+ArrowUp; BracketRight; Shift+BraceRight');
shortcut('heightDown', 'Shorter tracks', 'Ctrl+ArrowDown; BracketLeft; Shift+BraceLeft');
shortcut('preferences', 'Navigation settings', 'Ctrl+Comma');
shortcut('fitTracks', 'Fit all tracks', 'Ctrl+Shift+F');
shortcut('fitLoop', 'Fit loop region', 'Ctrl+Shift+L');
shortcut('backView', 'Back to previous view', 'Alt+Backspace');
shortcut('resetView', 'Reset timeline view', 'Ctrl+Alt+0');
shortcut('fit', 'Fit whole project', 'Ctrl+0');
shortcut('fitSelection', 'Zoom to selection', 'Z');
shortcut('zoomTool', 'Temporary Zoom tool', 'Y');
shortcut('hand', 'Hand tool', 'H');
shortcut('expand', 'Expand / restore timeline', 'F6');
shortcut('follow', 'Auto-scroll on/off', 'F7');
shortcut('scrollLeft', 'Scroll view left', 'Alt+PageUp');
shortcut('scrollRight', 'Scroll view right', 'Alt+PageDown');
shortcut('scrollUp', 'Scroll tracks up', 'Alt+ArrowUp');
shortcut('scrollDown', 'Scroll tracks down', 'Alt+ArrowDown');
['timeline', 'library', 'settings panel', 'track headers'].forEach((name, i) => shortcut(`panel${i + 1}`, `Focus ${name}`, `Alt+${i + 1}`));
shortcut('record', 'Record microphone', 'Ctrl+R');
shortcut('undo', 'Undo', 'Ctrl+Z');
shortcut('redo', 'Redo', 'Ctrl+Y; Ctrl+Shift+Z');
shortcut('copy', 'Copy', 'Ctrl+C');
shortcut('cut', 'Cut', 'Ctrl+X');
shortcut('paste', 'Paste at cursor', 'Ctrl+V');
shortcut('pasteAttributes', 'Paste attributes', 'Ctrl+Shift+V');
shortcut('duplicate', 'Duplicate', 'Ctrl+D');
shortcut('selectAll', 'Select all clips', 'Ctrl+A');
shortcut('delete', 'Delete selected clips', 'Delete; Backspace');
shortcut('split', 'Split at cursor', 'S');
shortcut('group', 'Group clips', 'Ctrl+Alt+G');
shortcut('ungroup', 'Ungroup clips', 'Ctrl+Alt+Shift+G');
shortcut('previousEdit', 'Previous clip edge', 'Ctrl+Alt+ArrowLeft', true);
shortcut('nextEdit', 'Next clip edge', 'Ctrl+Alt+ArrowRight', true);
shortcut('tap', 'Tap tempo', 'T');
shortcut('downbeat', 'Mark downbeat', 'D');
shortcut('measureTempo', 'Measure tempo from downbeats', 'Shift+D');
shortcut('metronome', 'Metronome', 'N');
shortcut('pan', 'Pan / gain lines', 'P');
shortcut('nudgeLeft', 'Nudge clips left 10 ms', 'Comma');
shortcut('nudgeRight', 'Nudge clips right 10 ms', 'Period');
shortcut('fineLeft', 'Nudge clips left 1 ms', 'Shift+Less');
shortcut('fineRight', 'Nudge clips right 1 ms', 'Shift+Greater');
shortcut('renameTrack', 'Rename focused track', 'F2');
shortcut('selectTool', 'Select tool', 'V');
shortcut('splitTool', 'Split tool', 'C; B');
shortcut('cancel', 'Clear selection / cancel Zoom', 'Escape');
shortcut('help', 'Shortcut help', 'Shift+Question; Question');
shortcut('manual', 'User manual', 'F1');
shortcut('find', 'Find a tool', 'Ctrl+K');
shortcut('open', 'Open project', 'Ctrl+O');
shortcut('save', 'Save project', 'Ctrl+S');
shortcut('saveAs', 'Save project as', 'Ctrl+Shift+S');

const notes = (name, label, keys) => shortcut(`notes.${name}`, label, keys, false, 'notes');
notes('play', 'Play / stop', 'Space');
notes('home', 'Start point at beginning', 'Home');
notes('up', 'Move notes up', 'ArrowUp');
notes('down', 'Move notes down', 'ArrowDown');
notes('fineUp', 'Move notes up 10 cents', 'Alt+ArrowUp');
notes('fineDown', 'Move notes down 10 cents', 'Alt+ArrowDown');
notes('reset', 'Reset picked notes', 'Delete; Backspace');
notes('all', 'Pick all notes', 'Ctrl+A');
notes('undo', 'Undo notes', 'Ctrl+Z');
notes('redo', 'Redo notes', 'Ctrl+Y; Ctrl+Shift+Z');
notes('full', 'Full screen', 'F11');
notes('close', 'Stop / deselect / close', 'Escape');

const beats = (name, label, keys) => shortcut(`beats.${name}`, label, keys, false, 'beats');
beats('play', 'Play / stop', 'Space');
beats('left', 'Previous measure', 'ArrowLeft');
beats('right', 'Next measure', 'ArrowRight');
beats('close', 'Close Beatmapper', 'Escape');
