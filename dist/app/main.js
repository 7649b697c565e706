// The editor's entry module: loads the parts in their order and runs the load-time steps.
import './../dsp.js';
import './../desktop.js';

// Beat matching: the stretch worker (started by the load-time steps) and the copies that
// edits, undo and loading request.
import { fillHooks } from './hooks.js';
import { requestAllStretches } from './library/stretch-queue.js';
import { startStretchWorker } from './library/stretch-runner.js';

fillHooks({ requestAllStretches, startStretchWorker });
