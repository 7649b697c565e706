// Measuring a decoded buffer (tempo, key, peaks): in the analysis worker a piece at a time, one
// piece in flight, so that neither the worker nor the page holds another copy of the audio; or on
// the main thread when there is no worker, with a pause between pieces so that frames go on.
// A song whose measurement fails in the worker fails alone. A worker that stops is replaced for
// the next song; one that stops before it ever answered (workers cannot run here) is given up for
// good, and the measurements run here from then on.
import { PEAK_RATE } from '../arrange/model.js';
import { openMeasure } from '../../audio-measures.js';
import { startModuleWorker } from './module-worker.js';

const PIECE_FRAMES = 1 << 18;
const worker = { url: null, current: null, hasAnswered: false, nextId: 1, asked: new Map() };

function answered(data) {
  worker.hasAnswered = true;
  const asked = worker.asked.get(data.id);
  if (!asked) return;
  worker.asked.delete(data.id);
  if (data.error !== undefined) asked.reject(new Error(data.error));
  else asked.resolve(data);
}

export function startMeasureWorker(url = new URL('../../analysis-worker.js', import.meta.url)) {
  worker.url = url;
  startWorker();
}

function startWorker() {
  worker.hasAnswered = false;
  worker.current = startModuleWorker(worker.url, answered, workerStopped);
  if (!worker.current) worker.url = null;
}

// Whether measurements go to a worker: a running one, or one started for the next song.
export const measuresInWorker = () => worker.url !== null;

const stopped = () => Object.assign(new Error('the analysis worker stopped'), { workerStopped: true });

function workerStopped() {
  worker.current?.terminate();
  worker.current = null;
  if (!worker.hasAnswered) worker.url = null;
  const waiting = [...worker.asked.values()];
  worker.asked.clear();
  for (const asked of waiting) asked.reject(stopped());
}

// The running worker, started anew after one stopped.
function runningWorker() {
  if (!worker.current && measuresInWorker()) startWorker();
  if (!worker.current) throw stopped();
  return worker.current;
}

// Asks `to`, the worker that holds the measurement `id`; once it has stopped, no other can answer.
function ask(to, id, message, transfer = []) {
  if (to !== worker.current) return Promise.reject(stopped());
  return new Promise((resolve, reject) => {
    worker.asked.set(id, { resolve, reject });
    to.postMessage({ id, ...message }, transfer);
  });
}

const piecesOf = (buffer) => Math.ceil(buffer.length / PIECE_FRAMES);
const pieceViews = (buffer, i) => Array.from({ length: buffer.numberOfChannels }, (_, c) =>
  buffer.getChannelData(c).subarray(i * PIECE_FRAMES, (i + 1) * PIECE_FRAMES));

// What a measurement of audio of this shape is asked for, as the measuring side takes it.
export const measureWanted = (channelCount, frameCount, sampleRate, { beats, key, peaks }) =>
  ({ channelCount, frameCount, sampleRate, beats, key, peakRate: peaks ? PEAK_RATE : null });

// A measurement in the worker fed piece by piece, one piece in flight: each piece's channels are
// copied there, or moved when `push(piece, true)` (the caller gives them up). A worker that stops
// meanwhile rejects with `workerStopped` set, so that the caller can measure elsewhere; the
// song's own failure rejects without it.
export async function openWorkerMeasurement(wanted) {
  const to = runningWorker();
  const id = worker.nextId++;
  const asking = (message, transfer) => ask(to, id, message, transfer);
  await asking({ open: wanted });
  return {
    push: (piece, moved = false) => asking({ piece }, moved ? piece.map((channel) => channel.buffer) : []),
    finish: async () => (await asking({ finish: true })).result,
    // For a measurement whose pieces stopped coming: the worker lets it go.
    close: () => asking({ close: true }).catch(() => {}),
  };
}

async function measureInWorker(buffer, wanted) {
  const measurement = await openWorkerMeasurement(wanted);
  for (let i = 0; i < piecesOf(buffer); i++) await measurement.push(pieceViews(buffer, i).map((view) => view.slice()), true);
  return measurement.finish();
}

async function measureHere(buffer, wanted) {
  const measure = openMeasure(wanted);
  try {
    for (let i = 0; i < piecesOf(buffer); i++) {
      measure.push(pieceViews(buffer, i));
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  } catch (error) {
    measure.close();
    throw error;
  }
  return measure.finish();
}

// `wanted`: which of `beats` (tempo and first beat), `key` and `peaks` to measure. Answers
// { tempo, key, peaks }, null for each one not asked for or not found.
export async function measureAudio(buffer, asked) {
  const wanted = measureWanted(buffer.numberOfChannels, buffer.length, buffer.sampleRate, asked);
  if (measuresInWorker()) {
    try {
      return await measureInWorker(buffer, wanted);
    } catch (error) {
      if (!error?.workerStopped) throw error;
    }
  }
  return measureHere(buffer, wanted);
}
