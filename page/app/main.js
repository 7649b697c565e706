// The editor's entry: the page's parts in their load order (dsp, desktop, app, beatmapper),
// then the load-time steps and the start sequence. Later parts plug in through `hooks`.
import '../dsp.js';
import { desktop } from '../desktop.js';
import { fillHooks, hooks } from './hooks.js';
import { showBpm, showEmptyHint } from './chrome/frame.js';
import { runLoadTimeSteps, runStartSequence } from './chrome/startup.js';
import { requestAllStretches, requestStretch } from './library/stretch-queue.js';
import { startStretchWorker } from './library/stretch-runner.js';
import { stretchPendingFor } from './library/stretch-plan.js';
import { frame } from './timeline/frame.js';
import { redraw } from './timeline/view.js';
import { updateScrollExtent } from './timeline/scroll-extent.js';
import { wireTimelineNavigation } from './timeline/timeline-wiring.js';
import { wireLibrary } from './library/library-wiring.js';
import { refreshLibRows, updateLibRow } from './library/library-panel.js';
import { updateReopenButton } from './library/file-list.js';
import { isPreviewed } from './library/preview.js';
import { stemDir } from './library/stem-timing.js';
import { syncStemGroups } from './library/stem-sync.js';

fillHooks({ showEmptyHint, showBpm });
// Beat matching: the stretch worker (started by the load-time steps) and the copies that
// edits, undo and loading request.
fillHooks({ requestAllStretches, requestStretch, startStretchWorker });

// The timeline: drawn by the frame loop whenever an edit marks it dirty.
fillHooks({ frame, redraw, updateScrollExtent, stretchPendingFor });
wireTimelineNavigation();

// The library: folders, the list with its rows and preview, drops, and the stems' shared timing.
fillHooks({ refreshLibRows, updateLibRow, updateReopenButton, isPreviewed, stemDir, syncStemGroups });
wireLibrary();

runLoadTimeSteps();
runStartSequence(desktop, (fn) => requestAnimationFrame(fn));
hooks.wireBeatmapper();
